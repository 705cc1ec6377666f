// The tangent equations of the Runge-Kutta step, integrated in double.
#include "lab/measures/lyapunov.h"

#include <cmath>

namespace pendula::lab {

namespace {

struct Vec4 {
  double a[4];
};

Vec4 plus(const Vec4& x, double scale, const Vec4& y) {
  return {{x.a[0] + scale * y.a[0], x.a[1] + scale * y.a[1], x.a[2] + scale * y.a[2],
           x.a[3] + scale * y.a[3]}};
}

// The sine and cosine of a stage point's two angles: the slopes take the sines, the
// Jacobian the cosines.
struct StageTrig {
  double sinRight, cosRight, sinLeft, cosLeft;
};

StageTrig trigOf(const Vec4& y) {
  StageTrig t;
  sincos(y.a[0], &t.sinRight, &t.cosRight);
  sincos(y.a[2], &t.sinLeft, &t.cosLeft);
  return t;
}

// The slopes of the equations of motion in double at a stage point, with the drive's
// sine at the stage's time.
Vec4 slopes(const PendulumParams& p, const Vec4& y, const StageTrig& trig, double driveSine) {
  const double k = p.coupling;
  return {{y.a[1],
           ((-double{p.rightFriction}) * y.a[1] - trig.sinRight) + (y.a[2] - y.a[0]) * k +
               driveSine * p.driveAmplitude,
           y.a[3], ((-double{p.leftFriction}) * y.a[3] - trig.sinLeft) + (y.a[0] - y.a[2]) * k}};
}

// The Jacobian of the equations at angles (right, left) applied to v; it does not
// depend on the velocities or the time.
Vec4 jacobianTimes(const PendulumParams& p, double cosRight, double cosLeft, const Vec4& v) {
  const double k = p.coupling;
  return {{v.a[1], -(cosRight + k) * v.a[0] - double{p.rightFriction} * v.a[1] + k * v.a[2], v.a[3],
           k * v.a[0] - (cosLeft + k) * v.a[2] - double{p.leftFriction} * v.a[3]}};
}

}  // namespace

LyapunovEstimate::LyapunovEstimate() : v_{0.5, 0.5, 0.5, 0.5} {}

void LyapunovEstimate::advance(const PendulumParams& p, const SimState& s) {
  const double h = p.stepSize, half = p.halfStep, sixth = p.sixthStep, t = s.time;
  const Vec4 y1{{s.rightAngle, s.rightVelocity, s.leftAngle, s.leftVelocity}};
  const double omega = p.driveFrequency;
  // The second and third stage share their time, so their drive sine is one.
  const double driveNow = std::sin(omega * t), driveHalf = std::sin(omega * (t + half));
  const StageTrig trig1 = trigOf(y1);
  const Vec4 y2 = plus(y1, half, slopes(p, y1, trig1, driveNow));
  const StageTrig trig2 = trigOf(y2);
  const Vec4 y3 = plus(y1, half, slopes(p, y2, trig2, driveHalf));
  const StageTrig trig3 = trigOf(y3);
  const Vec4 y4 = plus(y1, h, slopes(p, y3, trig3, driveHalf));

  const Vec4 v{{v_[0], v_[1], v_[2], v_[3]}};
  const Vec4 d1 = jacobianTimes(p, trig1.cosRight, trig1.cosLeft, v);
  const Vec4 d2 = jacobianTimes(p, trig2.cosRight, trig2.cosLeft, plus(v, half, d1));
  const Vec4 d3 = jacobianTimes(p, trig3.cosRight, trig3.cosLeft, plus(v, half, d2));
  const Vec4 d4 = jacobianTimes(p, std::cos(y4.a[0]), std::cos(y4.a[2]), plus(v, h, d3));
  double norm2 = 0;
  Vec4 next;
  for (int i = 0; i < 4; ++i) {
    next.a[i] = v.a[i] + sixth * ((d1.a[i] + d4.a[i]) + (d2.a[i] + d3.a[i]) * 2);
    norm2 += next.a[i] * next.a[i];
  }
  const double norm = std::sqrt(norm2);
  logSum_ += std::log(norm);
  for (int i = 0; i < 4; ++i) v_[i] = next.a[i] / norm;
  ++steps_;
}

double LyapunovEstimate::exponent(const PendulumParams& p) const {
  if (steps_ == 0) return 0;
  return logSum_ / (static_cast<double>(steps_) * p.stepSize);
}

}  // namespace pendula::lab

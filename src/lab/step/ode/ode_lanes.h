// The ode model's step on lanes: one code for the scalar kernel (a lane of one double)
// and the vector kernels (four or eight doubles), written with the operators that GCC
// and Clang give double and vector types alike. Every lane runs the very same
// sequence of IEEE double operations, each rounded once (contraction is off), and the
// sines come from functions that give the same bits in every kernel, so a lane's
// results do not depend on the kernel nor on its neighbours.
//
// An Ops class names the lane type V and what the operators do not cover:
//   splat(double), sine(V), nearest(V) (to the nearest whole number, ties to even), and
//   finite(V), a mask of the lanes that hold a finite value.
#pragma once

#include "lab/step/ode/ode_model.h"

namespace pendula::lab::ode {

// A lane's parameters, with what a step derives from them.
template <class V>
struct LaneParams {
  V rightFriction, driveAmplitude, leftFriction, coupling;
  V step, halfStep, sixthStep;
  V driveHigh, driveLow;  // W * h exactly, as the sum of two doubles
};

// A lane's state; `n` is the step count (a whole number of at most 2^53).
template <class V>
struct LaneState {
  V rightTurns, rightRemainder, rightVelocity;
  V leftTurns, leftRemainder, leftVelocity;
  V n;
};

// The exact product a * b as high + low (Dekker), from rounded operations alone; exact
// while neither operand passes 2^995 in magnitude.
template <class Ops, class V>
[[gnu::always_inline]] inline void exactProduct(V a, V b, V& high, V& low) {
  const V split = Ops::splat(134217729.0);  // 2^27 + 1
  const V ta = split * a;
  const V aHigh = ta - (ta - a);
  const V aLow = a - aHigh;
  const V tb = split * b;
  const V bHigh = tb - (tb - b);
  const V bLow = b - bHigh;
  high = a * b;
  low = (((aHigh * bHigh - high) + aHigh * bLow) + aLow * bHigh) + aLow * bLow;
}

// The drive's phase at step count m (whole or half): m * (W h) taken exactly as two
// products, then less the nearest whole number of 2 pi in three exact parts.
template <class Ops, class V>
[[gnu::always_inline]] inline V drivePhase(const LaneParams<V>& p, V m) {
  V high, low;
  exactProduct<Ops>(m, p.driveHigh, high, low);
  low = low + m * p.driveLow;
  const V k = Ops::nearest(high * Ops::splat(kInverseTwoPi));
  return (((high - k * Ops::splat(kTwoPi1)) - k * Ops::splat(kTwoPi2)) + low) -
         k * Ops::splat(kTwoPi3);
}

// `remainder` brought into [-pi, pi] by whole turns, which are added to `turns`: with
// pi the double below the true pi, those are the doubles of (-pi, pi] of the true pi.
template <class Ops, class V>
[[gnu::always_inline]] inline void normalize(V& turns, V& remainder) {
  const V twoPi1 = Ops::splat(kTwoPi1), twoPi2 = Ops::splat(kTwoPi2);
  const V twoPi3 = Ops::splat(kTwoPi3), pi = Ops::splat(kPi), one = Ops::splat(1);
  const V m = Ops::nearest(remainder * Ops::splat(kInverseTwoPi));
  V r = ((remainder - m * twoPi1) - m * twoPi2) - m * twoPi3;
  V t = turns + m;
  // The quotient is rounded: a remainder just outside the bounds takes one more turn.
  const auto over = r > pi;
  r = over ? ((r - twoPi1) - twoPi2) - twoPi3 : r;
  t = over ? t + one : t;
  const auto under = r < -pi;
  r = under ? ((r + twoPi1) + twoPi2) + twoPi3 : r;
  t = under ? t - one : t;
  turns = t;
  remainder = r;
}

// The velocities' slopes at one point: `difference` is the left angle less the right
// one, turns included.
template <class Ops, class V>
[[gnu::always_inline]] inline void slopes(const LaneParams<V>& p, V rightRemainder, V rightVelocity,
                                          V leftRemainder, V leftVelocity, V difference,
                                          V driveSine, V& right, V& left) {
  right = ((-p.rightFriction) * rightVelocity - Ops::sine(rightRemainder)) +
          difference * p.coupling + driveSine * p.driveAmplitude;
  left = ((-p.leftFriction) * leftVelocity - Ops::sine(leftRemainder)) + (-difference) * p.coupling;
}

// The sine of the drive at the state's step, which a step needs first and leaves for
// the next one.
template <class Ops, class V>
[[gnu::always_inline]] inline V driveSineAt(const LaneParams<V>& p, V n) {
  return Ops::sine(drivePhase<Ops>(p, n));
}

// The angles' remainders at a step's four stage points, where its slopes take their
// sines, or their cosines: what the step's linearisation needs (ode_tangent_lanes.h).
template <class V>
struct StageAngles {
  V right[4], left[4];
  // Takes the angles of stage i, as ode::step hands them on.
  [[gnu::always_inline]] void operator()(int i, V rightAngle, V leftAngle) {
    right[i] = rightAngle;
    left[i] = leftAngle;
  }
};

// Takes no stage's angles: the step alone.
struct NoStages {
  template <class V>
  [[gnu::always_inline]] void operator()(int, V, V) {}
};

// 2 pi times the left angle's whole turns less the right one's, the turns' share of the
// difference of the angles, with 2 pi as the sum of three doubles: exact while the turns
// stay below 2^32.
template <class Ops, class V>
[[gnu::always_inline]] inline V turnDifference(V leftTurns, V rightTurns) {
  const V turns = leftTurns - rightTurns;
  return (turns * Ops::splat(kTwoPi1) + turns * Ops::splat(kTwoPi2)) + turns * Ops::splat(kTwoPi3);
}

// The drive's sines a step takes besides the one at its start: at its middle, step
// count n + 1/2, and at its end, n + 1.
template <class V>
struct StepDrives {
  V middle, end;
};

template <class Ops, class V>
[[gnu::always_inline]] inline StepDrives<V> stepDrives(const LaneParams<V>& p, V n) {
  return {driveSineAt<Ops>(p, n + Ops::splat(0.5)), driveSineAt<Ops>(p, n + Ops::splat(1))};
}

// One fourth-order Runge-Kutta step of every lane, with the drive's sines `drives` of
// stepDrives(p, y.n). `drive` holds the drive's sine at the step's start and is left at
// its end. The new values are returned in `next`; its mask of lanes whose values are
// all finite in `finite`. Each stage's angles go to stages(i, right, left) right after
// the stage has taken their sines (StageAngles keeps them, TangentStages takes the
// tangent's stage): the step's stages wait for their sines, and what `stages` does
// with them, which nothing in the step waits for, runs in those waits.
template <class Ops, class V, class Stages>
[[gnu::always_inline]] inline void step(const LaneParams<V>& p, const LaneState<V>& y,
                                        const StepDrives<V>& drives, V& drive, LaneState<V>& next,
                                        decltype(Ops::finite(V{}))& finite, Stages& stages) {
  const V two = Ops::splat(2);
  const V turnDifference = ode::turnDifference<Ops>(y.leftTurns, y.rightTurns);
  const V middleDrive = drives.middle;
  const V endDrive = drives.end;

  // The slopes of the angles are the points' velocities.
  V k1r, k1l;
  slopes<Ops>(p, y.rightRemainder, y.rightVelocity, y.leftRemainder, y.leftVelocity,
              turnDifference + (y.leftRemainder - y.rightRemainder), drive, k1r, k1l);
  stages(0, y.rightRemainder, y.leftRemainder);
  const V a2 = p.halfStep * y.rightVelocity + y.rightRemainder;
  const V va2 = p.halfStep * k1r + y.rightVelocity;
  const V b2 = p.halfStep * y.leftVelocity + y.leftRemainder;
  const V vb2 = p.halfStep * k1l + y.leftVelocity;
  V k2r, k2l;
  slopes<Ops>(p, a2, va2, b2, vb2, turnDifference + (b2 - a2), middleDrive, k2r, k2l);
  stages(1, a2, b2);
  const V a3 = p.halfStep * va2 + y.rightRemainder;
  const V va3 = p.halfStep * k2r + y.rightVelocity;
  const V b3 = p.halfStep * vb2 + y.leftRemainder;
  const V vb3 = p.halfStep * k2l + y.leftVelocity;
  V k3r, k3l;
  slopes<Ops>(p, a3, va3, b3, vb3, turnDifference + (b3 - a3), middleDrive, k3r, k3l);
  stages(2, a3, b3);
  const V a4 = p.step * va3 + y.rightRemainder;
  const V va4 = p.step * k3r + y.rightVelocity;
  const V b4 = p.step * vb3 + y.leftRemainder;
  const V vb4 = p.step * k3l + y.leftVelocity;
  V k4r, k4l;
  slopes<Ops>(p, a4, va4, b4, vb4, turnDifference + (b4 - a4), endDrive, k4r, k4l);
  stages(3, a4, b4);

  next.rightRemainder =
      ((y.rightVelocity + va4) + (va2 + va3) * two) * p.sixthStep + y.rightRemainder;
  next.rightVelocity = ((k1r + k4r) + (k2r + k3r) * two) * p.sixthStep + y.rightVelocity;
  next.leftRemainder = ((y.leftVelocity + vb4) + (vb2 + vb3) * two) * p.sixthStep + y.leftRemainder;
  next.leftVelocity = ((k1l + k4l) + (k2l + k3l) * two) * p.sixthStep + y.leftVelocity;
  next.rightTurns = y.rightTurns;
  next.leftTurns = y.leftTurns;
  normalize<Ops>(next.rightTurns, next.rightRemainder);
  normalize<Ops>(next.leftTurns, next.leftRemainder);
  next.n = y.n + Ops::splat(1);
  finite = Ops::finite(next.rightRemainder) & Ops::finite(next.rightVelocity) &
           Ops::finite(next.leftRemainder) & Ops::finite(next.leftVelocity);
  drive = endDrive;
}

// The step that takes its drive's sines itself.
template <class Ops, class V, class Stages>
[[gnu::always_inline]] inline void step(const LaneParams<V>& p, const LaneState<V>& y, V& drive,
                                        LaneState<V>& next, decltype(Ops::finite(V{}))& finite,
                                        Stages& stages) {
  step<Ops>(p, y, stepDrives<Ops>(p, y.n), drive, next, finite, stages);
}

}  // namespace pendula::lab::ode

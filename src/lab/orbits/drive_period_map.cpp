// The stroboscopic map by Boost.Odeint's Fehlberg 7(8) stepper, with the equations' slopes
// and Jacobian written once for every kernel of the ode model.
#include "lab/orbits/drive_period_map.h"

#include <boost/numeric/odeint/stepper/controlled_runge_kutta.hpp>
#include <boost/numeric/odeint/stepper/generation.hpp>
#include <boost/numeric/odeint/stepper/runge_kutta_fehlberg78.hpp>
#include <cmath>
#include <vector>

#include "lab/step/ode/ode_lane_params.h"
#include "lab/step/ode/ode_scalar_ops.h"
#include "lab/step/ode/ode_tangent_lanes.h"

namespace pendula::lab {

namespace {

namespace odeint = boost::numeric::odeint;
using ode::ScalarOps;

// The state (four values) and, with the variations, the Jacobian's four columns after it.
using Point = std::vector<double>;

class Equations {
 public:
  Equations(const OdeParams& params, double phase, bool variations)
      : params_(ode::laneParams(params)),
        frequency_(params.driveFrequency),
        phase_(phase),
        variations_(variations) {}

  void operator()(const Point& x, Point& slopes, double tau) const {
    const double drive = ScalarOps::sine(phase_ + frequency_ * tau);
    double right = 0, left = 0;
    ode::slopes<ScalarOps>(params_, x[0], x[1], x[2], x[3], x[2] - x[0], drive, right, left);
    slopes[0] = x[1];
    slopes[1] = right;
    slopes[2] = x[3];
    slopes[3] = left;
    if (!variations_) return;
    const double cosRight = ScalarOps::cosine(x[0]), cosLeft = ScalarOps::cosine(x[2]);
    for (int column = 0; column < 4; ++column) {
      double v[4], d[4];
      for (int i = 0; i < 4; ++i) v[i] = x[4 + 4 * column + i];
      ode::jacobianTimes(params_, cosRight, cosLeft, v, d);
      for (int i = 0; i < 4; ++i) slopes[4 + 4 * column + i] = d[i];
    }
  }

 private:
  ode::LaneParams<double> params_;
  double frequency_, phase_;
  bool variations_;
};

bool allFinite(const Point& x) {
  for (const double value : x) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

// The most steps (accepted or rejected) one map may take: far more than a smooth orbit
// of 32 drive periods needs, so that only a run that leaves the double range, or whose
// step vanishes, meets it.
constexpr long kMaxTries = 2'000'000;

// Integrates over the map's span; false when a value left the double range or the step
// could not go on.
bool integrate(const DrivePeriodMap& map, Point& x, bool variations) {
  auto stepper = odeint::make_controlled(kMapTolerance, kMapTolerance,
                                         odeint::runge_kutta_fehlberg78<Point>());
  const Equations equations(map.params, map.phase, variations);
  const double end = map.span();
  double t = 0, dt = end / 64;
  for (long tries = 0; t < end; ++tries) {
    if (tries == kMaxTries || !(dt > 0)) return false;
    // The last step ends on the span's end exactly.
    const bool last = t + dt >= end;
    double step = last ? end - t : dt;
    const double before = t;
    if (stepper.try_step(equations, x, t, step) == odeint::success) {
      if (!allFinite(x)) return false;
      if (last) t = end;
      if (!(t > before)) return false;
    }
    dt = step;
  }
  return true;
}

}  // namespace

double DrivePeriodMap::span() const { return periods * kTwoPi / params.driveFrequency; }

std::optional<MapState> DrivePeriodMap::operator()(const MapState& x) const {
  Point point(x.begin(), x.end());
  if (!integrate(*this, point, false)) return std::nullopt;
  return MapState{point[0], point[1], point[2], point[3]};
}

std::optional<MapState> DrivePeriodMap::withJacobian(const MapState& x, MapMatrix& jacobian) const {
  Point point(20, 0.0);
  for (int i = 0; i < 4; ++i) {
    point[i] = x[i];
    point[4 + 5 * i] = 1;  // the identity's columns
  }
  if (!integrate(*this, point, true)) return std::nullopt;
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) jacobian[row][column] = point[4 + 4 * column + row];
  }
  return MapState{point[0], point[1], point[2], point[3]};
}

}  // namespace pendula::lab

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

// What the integration carries beside the state.
enum class Carried { State, Jacobian, JacobianAndDerivative };

class Equations {
 public:
  Equations(const OdeParams& params, double phase, Carried carried, OrbitParameter parameter)
      : raw_(params),
        params_(ode::laneParams(params)),
        frequency_(params.driveFrequency),
        phase_(phase),
        carried_(carried),
        parameter_(parameter) {}

  void operator()(const Point& x, Point& slopes, double tau) const {
    const double drive = ScalarOps::sine(phase_ + frequency_ * tau);
    double right = 0, left = 0;
    ode::slopes<ScalarOps>(params_, x[0], x[1], x[2], x[3], x[2] - x[0], drive, right, left);
    slopes[0] = x[1];
    slopes[1] = right;
    slopes[2] = x[3];
    slopes[3] = left;
    if (carried_ == Carried::State) return;
    const double cosRight = ScalarOps::cosine(x[0]), cosLeft = ScalarOps::cosine(x[2]);
    const int columns = carried_ == Carried::Jacobian ? 4 : 5;
    for (int column = 0; column < columns; ++column) {
      double v[4], d[4];
      for (int i = 0; i < 4; ++i) v[i] = x[4 + 4 * column + i];
      ode::jacobianTimes(params_, cosRight, cosLeft, v, d);
      for (int i = 0; i < 4; ++i) slopes[4 + 4 * column + i] = d[i];
    }
    if (carried_ != Carried::JacobianAndDerivative) return;
    // The parameter's own part of the derivative's slope (the fifth column, after the
    // state and the Jacobian's four): the equations' derivative by it, in the velocities'
    // rows.
    double& rightPart = slopes[21];
    double& leftPart = slopes[23];
    switch (parameter_) {
      case OrbitParameter::DriveAmplitude:
        rightPart += drive;
        break;
      case OrbitParameter::DriveFrequency:
        rightPart += raw_.driveAmplitude * tau * ScalarOps::cosine(phase_ + frequency_ * tau);
        break;
      case OrbitParameter::RightFriction:
        rightPart -= x[1];
        break;
      case OrbitParameter::LeftFriction:
        leftPart -= x[3];
        break;
      case OrbitParameter::Coupling:
        rightPart += x[2] - x[0];
        leftPart -= x[2] - x[0];
        break;
    }
  }

 private:
  OdeParams raw_;
  ode::LaneParams<double> params_;
  double frequency_, phase_;
  Carried carried_;
  OrbitParameter parameter_;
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

// Integrates from the map's phase over `end` (the map's span, or a part of it); false
// when a value left the double range or the step could not go on.
bool integrate(const DrivePeriodMap& map, double end, Point& x, Carried carried,
               OrbitParameter parameter = OrbitParameter::DriveAmplitude) {
  auto stepper = odeint::make_controlled(kMapTolerance, kMapTolerance,
                                         odeint::runge_kutta_fehlberg78<Point>());
  const Equations equations(map.params, map.phase, carried, parameter);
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
  if (!integrate(*this, span(), point, Carried::State)) return std::nullopt;
  return MapState{point[0], point[1], point[2], point[3]};
}

std::optional<MapState> DrivePeriodMap::flow(const MapState& x, double duration) const {
  Point point(x.begin(), x.end());
  if (!integrate(*this, duration, point, Carried::State)) return std::nullopt;
  return MapState{point[0], point[1], point[2], point[3]};
}

std::optional<MapState> DrivePeriodMap::withJacobian(const MapState& x, MapMatrix& jacobian) const {
  Point point(20, 0.0);
  for (int i = 0; i < 4; ++i) {
    point[i] = x[i];
    point[4 + 5 * i] = 1;  // the identity's columns
  }
  if (!integrate(*this, span(), point, Carried::Jacobian)) return std::nullopt;
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) jacobian[row][column] = point[4 + 4 * column + row];
  }
  return MapState{point[0], point[1], point[2], point[3]};
}

std::optional<MapState> DrivePeriodMap::withDerivatives(const MapState& x, MapMatrix& jacobian,
                                                        OrbitParameter parameter,
                                                        MapState& derivative) const {
  Point point(24, 0.0);
  for (int i = 0; i < 4; ++i) {
    point[i] = x[i];
    point[4 + 5 * i] = 1;
  }
  if (!integrate(*this, span(), point, Carried::JacobianAndDerivative, parameter))
    return std::nullopt;
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) jacobian[row][column] = point[4 + 4 * column + row];
  }
  for (int row = 0; row < 4; ++row) derivative[row] = point[20 + row];
  if (parameter == OrbitParameter::DriveFrequency) {
    // The map ends at p 2 pi / W: a larger frequency ends it sooner, by span / W, where
    // the state moves at its slopes.
    Point slopes(24, 0.0);
    Equations(params, phase, Carried::State, parameter)(point, slopes, span());
    for (int row = 0; row < 4; ++row)
      derivative[row] -= slopes[row] * span() / params.driveFrequency;
  }
  return MapState{point[0], point[1], point[2], point[3]};
}

const char* orbitParameterName(OrbitParameter parameter) {
  switch (parameter) {
    case OrbitParameter::DriveAmplitude:
      return "drive-amplitude";
    case OrbitParameter::DriveFrequency:
      return "drive-frequency";
    case OrbitParameter::RightFriction:
      return "right-friction";
    case OrbitParameter::LeftFriction:
      return "left-friction";
    case OrbitParameter::Coupling:
      return "coupling";
  }
  return "";
}

std::optional<OrbitParameter> orbitParameterNamed(const std::string& name) {
  for (const OrbitParameter p :
       {OrbitParameter::DriveAmplitude, OrbitParameter::DriveFrequency,
        OrbitParameter::RightFriction, OrbitParameter::LeftFriction, OrbitParameter::Coupling}) {
    if (name == orbitParameterName(p)) return p;
  }
  return std::nullopt;
}

double& valueOf(OdeParams& params, OrbitParameter parameter) {
  switch (parameter) {
    case OrbitParameter::DriveAmplitude:
      return params.driveAmplitude;
    case OrbitParameter::DriveFrequency:
      return params.driveFrequency;
    case OrbitParameter::RightFriction:
      return params.rightFriction;
    case OrbitParameter::LeftFriction:
      return params.leftFriction;
    case OrbitParameter::Coupling:
      return params.coupling;
  }
  return params.driveAmplitude;
}

}  // namespace pendula::lab

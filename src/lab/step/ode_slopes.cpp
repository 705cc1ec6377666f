// The velocities' slopes at a state, by the scalar kernel's formulas.
#include "lab/step/ode_slopes.h"

#include <cmath>

#include "lab/step/ode_lanes.h"
#include "lab/step/ode_sine.h"

namespace pendula::lab {

namespace {

// Computes the two accelerations at a stored state by giving the shared lane formulas a scalar set
// of operations. The parameters and the angle difference are built here, then ode::slopes combines
// them with the drive's sine.
struct ScalarOps {
  using V = double;
  static double splat(double x) { return x; }
  static double sine(double x) { return ode::scalarSine(x); }
  static double nearest(double x) { return std::nearbyint(x); }
  // Infinity minus itself is NaN, so infinities and NaN both fail the comparison.
  static bool finite(double x) { return x - x == 0; }
};

}  // namespace

OdeAccelerations odeAccelerations(const OdeParams& params, const OdeState& state) {
  ode::LaneParams<double> p;
  p.rightFriction = params.rightFriction;
  p.driveAmplitude = params.driveAmplitude;
  p.leftFriction = params.leftFriction;
  p.coupling = params.coupling;
  ode::exactProduct<ScalarOps>(params.driveFrequency, params.stepSize, p.driveHigh, p.driveLow);
  // Subtracting the turns first makes equal counts cancel exactly: 5 and 5 leave only the
  // remainders' difference.
  const double turns = state.left.turns - state.right.turns;
  const double difference = (turns * kTwoPi1 + turns * kTwoPi2) + turns * kTwoPi3 +
                            (state.left.remainder - state.right.remainder);
  OdeAccelerations a;
  ode::slopes<ScalarOps>(
      p, state.right.remainder, state.rightVelocity, state.left.remainder, state.leftVelocity,
      difference, ode::driveSineAt<ScalarOps>(p, static_cast<double>(state.step)), a.right, a.left);
  return a;
}

}  // namespace pendula::lab

// The velocities' slopes at a state, by the scalar kernel's formulas.
#include "lab/step/ode/ode_slopes.h"

#include "lab/step/ode/ode_lane_params.h"
#include "lab/step/ode/ode_lanes.h"
#include "lab/step/ode/ode_scalar_ops.h"

namespace pendula::lab {

// Evaluates the equations once at a stored state, without taking a step. Parameters, drive sine
// and angle difference are prepared first, then ode::slopes fills both accelerations.
OdeAccelerations odeAccelerations(const OdeParams& params, const OdeState& state) {
  using ode::ScalarOps;
  const ode::LaneParams<double> p = ode::laneParams(params);
  // Turns and remainders are subtracted separately, so large turn counts do not swamp a small
  // difference.
  const double difference = ode::turnDifference<ScalarOps>(state.left.turns, state.right.turns) +
                            (state.left.remainder - state.right.remainder);
  OdeAccelerations a;
  ode::slopes<ScalarOps>(
      p, state.right.remainder, state.rightVelocity, state.left.remainder, state.leftVelocity,
      difference, ode::driveSineAt<ScalarOps>(p, static_cast<double>(state.step)), a.right, a.left);
  return a;
}

}  // namespace pendula::lab

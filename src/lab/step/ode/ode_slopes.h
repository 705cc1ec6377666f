// The slopes of the ode model at a step's state: what interpolating between two steps
// needs (the section's points).
#pragma once

#include "lab/step/ode/ode_model.h"

namespace pendula::lab {

// The angles' slopes are the velocities; these are the velocities' slopes at the
// state's step, by the step's own formulas.
struct OdeAccelerations {
  double right = 0;
  double left = 0;
};

OdeAccelerations odeAccelerations(const OdeParams& params, const OdeState& state);

}  // namespace pendula::lab

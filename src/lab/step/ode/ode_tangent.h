// A tangent vector carried along an ode trajectory through the linearised step, the
// measure of its largest Lyapunov exponent.
#pragma once

#include <cstdint>

#include "lab/step/ode/ode_model.h"

namespace pendula::lab {

// The tangent map of one step is the linearisation of exactly the Runge-Kutta step of
// odeStep: with J_i the Jacobian of the equations at the step's stage point i (it takes
// the cosines of the stage's angles; the velocities and the drive do not enter it),
//   d1 = J_1 v, d2 = J_2 (v + h/2 d1), d3 = J_3 (v + h/2 d2), d4 = J_4 (v + h d3),
//   v' = v + h/6 (d1 + 2 d2 + 2 d3 + d4).
// After each step v' is divided by its Euclidean norm, whose logarithm is summed.
struct OdeTangent {
  // Right angle, right velocity, left angle, left velocity; of length one after a step.
  double v[4] = {0.5, 0.5, 0.5, 0.5};
  double logSum = 0;       // the sum of the logarithms of the steps' growth factors
  std::int64_t steps = 0;  // the steps summed
  // Set where a step's growth factor or vector is not a finite positive double: the
  // tangent keeps what it had before that step and is carried no further.
  bool lost = false;
  bool operator==(const OdeTangent&) const = default;
};

// odeStep, carrying `tangent` through the step (unless it is lost). Returns the quantity
// that left the double range, and then leaves `state` and `tangent` as they were; None
// otherwise. `state` takes exactly the bits odeStep gives it.
OdeQuantity odeStep(const OdeParams& params, OdeState& state, OdeTangent& tangent);

}  // namespace pendula::lab

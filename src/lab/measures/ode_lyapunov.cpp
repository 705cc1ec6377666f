// The ode model's Lyapunov estimate: the scalar kernel's tangent step, state by state.
#include "lab/measures/ode_lyapunov.h"

namespace pendula::lab {

void OdeLyapunovEstimate::advance(const OdeParams& params, const OdeState& state) {
  OdeState next = state;
  odeStep(params, next, tangent_);
}

double OdeLyapunovEstimate::exponent(const OdeParams& params) const {
  if (tangent_.steps == 0) return 0;
  return tangent_.logSum / (static_cast<double>(tangent_.steps) * params.stepSize);
}

}  // namespace pendula::lab

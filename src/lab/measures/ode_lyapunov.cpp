// The ode model's Lyapunov estimate: the scalar kernel's tangent step, state by state.
#include "lab/measures/ode_lyapunov.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace pendula::lab {

void OdeLyapunovEstimate::advance(const OdeParams& params, const OdeState& state) {
  OdeState next = state;
  odeStep(params, next, tangent_);
}

double OdeLyapunovEstimate::exponent(const OdeParams& params) const {
  if (tangent_.steps == 0) return 0;
  return tangent_.logSum / (static_cast<double>(tangent_.steps) * params.stepSize);
}

std::array<double, 4> lyapunovSpectrum(const OdeTangentFrame& frame, const OdeParams& params) {
  std::array<double, 4> exponents{};
  if (frame.steps == 0) return exponents;
  const double time = static_cast<double>(frame.steps) * params.stepSize;
  for (int k = 0; k < 4; ++k) exponents[k] = frame.logSum[k] / time;
  return exponents;
}

double kaplanYorkeDimension(std::array<double, 4> exponents) {
  std::sort(exponents.begin(), exponents.end(), std::greater<>());
  double sum = 0;
  for (int j = 0; j < 4; ++j) {
    const double next = sum + exponents[j];
    // j exponents sum to at least 0 and the next one makes the sum negative.
    if (next < 0) return j + sum / std::fabs(exponents[j]);
    sum = next;
  }
  return 4;
}

}  // namespace pendula::lab

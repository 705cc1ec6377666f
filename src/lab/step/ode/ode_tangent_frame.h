// Four tangent vectors carried along an ode trajectory through the linearised step and
// kept orthonormal, the measure of all four Lyapunov exponents.
#pragma once

#include <cstdint>

#include "lab/step/ode/ode_model.h"

namespace pendula::lab {

// Each vector goes through the tangent map of OdeTangent's step; then the four are made
// orthonormal again by modified Gram-Schmidt in their order (the QR factorisation of the
// images), and the logarithm of each diagonal entry of R is summed into its vector's
// log sum. The first vector is handled exactly as OdeTangent's vector is: from the same
// start it has the same bits and the same log sum. The lanes' step is ode::frameStep
// (ode_tangent_lanes.h).
struct OdeTangentFrame {
  // The rows are the vectors (right angle, right velocity, left angle, left velocity),
  // orthonormal: a Hadamard basis whose first row is OdeTangent's start.
  double v[4][4] = {
      {0.5, 0.5, 0.5, 0.5}, {0.5, -0.5, 0.5, -0.5}, {0.5, 0.5, -0.5, -0.5}, {0.5, -0.5, -0.5, 0.5}};
  double logSum[4] = {0, 0, 0, 0};  // the sums of the logarithms of R's diagonal
  std::int64_t steps = 0;           // the steps summed
  // Set where a step's diagonal entry or vector is not a finite positive double: the
  // frame keeps what it had before that step and is carried no further.
  bool lost = false;
  bool operator==(const OdeTangentFrame&) const = default;
};

// odeStep, carrying `frame` through the step (unless it is lost). Returns the quantity
// that left the double range, and then leaves `state` and `frame` as they were; None
// otherwise. `state` takes exactly the bits odeStep gives it.
OdeQuantity odeStep(const OdeParams& params, OdeState& state, OdeTangentFrame& frame);

}  // namespace pendula::lab

// The largest Lyapunov exponent of the ode model: a tangent vector carried through the
// linearised step of each state, as the batches carry it.
#pragma once

#include <array>
#include <cstdint>

#include "lab/step/ode/ode_model.h"
#include "lab/step/ode/ode_tangent.h"
#include "lab/step/ode/ode_tangent_frame.h"

namespace pendula::lab {

// Feed it the state before each measured step (advance), then read the exponent. The
// tangent starts as the program model's estimate starts, (0.5, 0.5, 0.5, 0.5); its
// numbers are those of odeStep(params, state, tangent), which every batch kernel gives.
class OdeLyapunovEstimate {
 public:
  OdeLyapunovEstimate() = default;
  // Goes on from a tangent, such as one a batch carried.
  explicit OdeLyapunovEstimate(const OdeTangent& tangent) : tangent_(tangent) {}

  // Carries the tangent through the step from `state`; a step that leaves the double
  // range leaves it as it was.
  void advance(const OdeParams& params, const OdeState& state);

  std::int64_t steps() const { return tangent_.steps; }
  // Whether the tangent left the double range (it keeps the steps before).
  bool lost() const { return tangent_.lost; }
  const OdeTangent& tangent() const { return tangent_; }
  // The mean growth rate per unit time: the sum of the logarithms over steps * h; 0
  // before the first step.
  double exponent(const OdeParams& params) const;

 private:
  OdeTangent tangent_;
};

// All four exponents of a frame's steps, in the frame's order (the first is the
// largest exponent's estimate): each log sum over steps * h; zeros before the first
// step.
std::array<double, 4> lyapunovSpectrum(const OdeTangentFrame& frame, const OdeParams& params);

// The Kaplan-Yorke dimension of a spectrum: with the exponents in descending order,
// j + (l1 + ... + lj) / |l(j+1)| for the largest j whose partial sum is not negative;
// 0 when the largest exponent is negative, 4 when no partial sum is.
double kaplanYorkeDimension(std::array<double, 4> exponents);

}  // namespace pendula::lab

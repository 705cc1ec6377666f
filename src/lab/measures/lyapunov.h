// The largest Lyapunov exponent of the computed step map: a tangent vector carried in
// double through the linearised Runge-Kutta step along the float trajectory.
#pragma once

#include <cstdint>

#include "main/pendulum_model.h"

namespace pendula::lab {

// Feed it the state before each measured step (advance), then read the exponent.
//
// The tangent map of one step is the Runge-Kutta combination of the four stages'
// Jacobians: with J_i the Jacobian of the equations at stage point i,
//   d1 = J_1 v, d2 = J_2 (v + h/2 d1), d3 = J_3 (v + h/2 d2), d4 = J_4 (v + h d3),
//   v' = v + h/6 (d1 + 2 d2 + 2 d3 + d4),
// with h, h/2 and h/6 the run's stored step values. The stage points are those of the
// step from the float state, evaluated in double. The vector is renormalised after
// every step and the logarithms of the growth factors are summed.
class LyapunovEstimate {
 public:
  LyapunovEstimate();

  // Carries the tangent vector through the step from `before`.
  void advance(const PendulumParams& params, const SimState& before);

  std::int64_t steps() const { return steps_; }
  // The mean growth rate per unit time: the sum of the logarithms over steps * h.
  double exponent(const PendulumParams& params) const;

 private:
  double v_[4];
  double logSum_ = 0;
  std::int64_t steps_ = 0;
};

}  // namespace pendula::lab

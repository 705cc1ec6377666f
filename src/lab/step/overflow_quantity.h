// Which quantity of a Runge-Kutta step leaves the float range, for the overflow message.
#pragma once

#include <string>

#include "main/pendulum_model.h"

namespace pendula::lab {

// Replays the step that `rk4Step` makes from `before`, with the same formulas in the
// same order, and names the first stored value that leaves the float range (or is not
// a number): "right_velocity", "the slope of left_velocity", "time", ... Empty when
// none does.
std::string overflowingQuantity(const PendulumParams& params, const SimState& before);

}  // namespace pendula::lab

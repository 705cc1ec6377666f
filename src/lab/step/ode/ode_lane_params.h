// A trajectory's parameters as the lane values a step takes, derived in one place for
// every kernel: the vector kernels gather these doubles into their lanes.
#pragma once

#include "lab/step/ode/ode_lanes.h"
#include "lab/step/ode/ode_model.h"

namespace pendula::lab::ode {

// The parameters with the step's half and sixth and W * h as an exact sum of two
// doubles. Defined with the scalar kernel, out of line, so that a file compiled for a
// vector instruction set never holds a copy of it.
LaneParams<double> laneParams(const OdeParams& params);

}  // namespace pendula::lab::ode

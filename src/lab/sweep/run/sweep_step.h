// How every run of a sweep starts and steps: the one place that says which step the
// sweep uses.
#pragma once

#include "lab/sweep/run/sweep_values.h"
#include "main/pendulum_model.h"

namespace pendula::lab {

// A step of a run: the Runge-Kutta step and the time after it. Raises run-time error 6
// where the model leaves the float range.
using StepFunction = void (*)(const PendulumParams& params, SimState& state);

// The sweep's step: the reference Runge-Kutta step, then the time update of the run
// loop, time = time + stepSize stored as a float.
void sweepStep(const PendulumParams& params, SimState& state);

struct RunStart {
  PendulumParams params;
  SimState state;
};

// A run as a restart begins it with these values: the derived half and sixth step,
// time 0, step count 0.
RunStart startRun(const SweepInputs& inputs);

}  // namespace pendula::lab

// The batch kernels for the vector instruction sets, each compiled for its own set and
// called only where the CPU has it.
#pragma once

#include <cstdint>
#include <span>

#include "lab/step/guarded_step.h"
#include "main/pendulum_model.h"

namespace pendula {

// rk4Step of one trajectory with its four values in the lanes of AVX2 registers and
// the three sines of each evaluation in one vector call.
void guardedRk4StepAvx2(const PendulumParams& params, SimState& state, GuardStats& stats);

void stepBatchAvx2(std::span<Trajectory> trajectories, std::int64_t steps, GuardStats& stats,
                   StepObserver* observer = nullptr);
void stepBatchAvx512(std::span<Trajectory> trajectories, std::int64_t steps, GuardStats& stats,
                     StepObserver* observer = nullptr);

}  // namespace pendula

// The ode model's vector kernels, each compiled for its own instruction set and called
// only where the CPU has it.
#pragma once

#include <cstdint>
#include <span>

#include "lab/step/ode/ode_batch.h"

namespace pendula::lab {

void odeStepBatchAvx2(std::span<OdeTrajectory> trajectories, std::int64_t steps,
                      OdeStepObserver* observer);
void odeStepBatchAvx512(std::span<OdeTrajectory> trajectories, std::int64_t steps,
                        OdeStepObserver* observer);

// The kernels' sines over arrays of the same size.
void odeSinesAvx2(std::span<const double> x, std::span<double> sines);
void odeSinesAvx512(std::span<const double> x, std::span<double> sines);

}  // namespace pendula::lab

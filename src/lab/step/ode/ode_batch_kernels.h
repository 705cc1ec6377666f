// The ode model's vector kernels, each compiled for its own instruction set and called
// only where the CPU has it.
#pragma once

#include <cstdint>
#include <span>

#include "lab/step/ode/ode_batch.h"

namespace pendula::lab {

// With what `carry` holds, its spans empty or of the trajectories' size.
void odeStepBatchAvx2(std::span<OdeTrajectory> trajectories, const OdeBatchCarry& carry,
                      std::int64_t steps, OdeStepObserver* observer);
void odeStepBatchAvx512(std::span<OdeTrajectory> trajectories, const OdeBatchCarry& carry,
                        std::int64_t steps, OdeStepObserver* observer);

// The functions of a kernel's lanes, over arrays of the same size.
enum class OdeLaneFunction { Sine, Cosine, Logarithm };
void odeLaneValuesAvx2(OdeLaneFunction function, std::span<const double> x,
                       std::span<double> values);
void odeLaneValuesAvx512(OdeLaneFunction function, std::span<const double> x,
                         std::span<double> values);

}  // namespace pendula::lab

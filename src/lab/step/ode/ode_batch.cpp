// The ode model's batches: the scalar kernel, and the choice among the kernels.
#include "lab/step/ode/ode_batch.h"

#include <stdexcept>
#include <string>

#include "lab/step/ode/ode_batch_kernels.h"
#include "lab/step/ode/ode_batch_lanes.h"
#include "lab/step/ode/ode_kernel.h"
#include "lab/step/ode/ode_scalar_ops.h"
#include "lab/step/ode/ode_sine.h"

namespace pendula::lab {

namespace {

// Public entry points of the ode batches, which check their arguments and pick the code for a
// kernel. Each odeStepBatch overload ends in runOn, which rejects an unavailable kernel or a
// carried span of the wrong size before a trajectory is touched, then dispatches. The sine, cosine
// and logarithm arrays take a parallel path through laneValues, with the same kernel check and one
// case per kernel.
void requireAvailable(StepKernel kernel) {
  if (!stepKernelAvailable(kernel)) {
    throw std::invalid_argument(std::string("this CPU lacks the ") + odeKernelName(kernel) +
                                " kernel");
  }
}

}  // namespace

namespace {

// A batch with what `carry` holds on `kernel`.
void runOn(StepKernel kernel, std::span<OdeTrajectory> trajectories, const OdeBatchCarry& carry,
           std::int64_t steps, OdeStepObserver* observer) {
  // This must come before the dispatch: the vector kernels execute AVX2 or AVX-512 instructions,
  // which fault on a CPU without them.
  requireAvailable(kernel);
  // An empty span means that nothing of that kind is carried. For 8 trajectories, sizes 0 and 8
  // pass and 7 throws.
  const auto fits = [&](std::size_t size) { return size == 0 || size == trajectories.size(); };
  if (!fits(carry.tangents.size())) {
    throw std::invalid_argument("odeStepBatch: a tangent for each trajectory, sizes differ");
  }
  if (!fits(carry.frames.size())) {
    throw std::invalid_argument("odeStepBatch: a frame for each trajectory, sizes differ");
  }
  if (!fits(carry.bounds.size())) {
    throw std::invalid_argument("odeStepBatch: bounds for each trajectory, sizes differ");
  }
  switch (kernel) {
    case StepKernel::Avx512:
      odeStepBatchAvx512(trajectories, carry, steps, observer);
      return;
    case StepKernel::Avx2:
      odeStepBatchAvx2(trajectories, carry, steps, observer);
      return;
    case StepKernel::Scalar:
      // The same runBatch template that the vector kernels instantiate, so the rules for errors,
      // lost tangents and observers are written once.
      ode::runBatch<ode::ScalarOps>(trajectories, steps, observer, carry);
      return;
  }
}

}  // namespace

void odeStepBatch(std::span<OdeTrajectory> trajectories, std::int64_t steps, StepKernel kernel,
                  OdeStepObserver* observer) {
  // With all three spans empty, runBatch picks the group step without tangents, frames or bounds.
  runOn(kernel, trajectories, OdeBatchCarry{}, steps, observer);
}

void odeStepBatch(std::span<OdeTrajectory> trajectories, std::int64_t steps,
                  OdeStepObserver* observer) {
  odeStepBatch(trajectories, steps, odeProcessKernel(), observer);
}

void odeStepBatch(std::span<OdeTrajectory> trajectories, std::span<OdeTangent> tangents,
                  std::int64_t steps, StepKernel kernel, OdeStepObserver* observer) {
  // Stricter than runOn, which takes an empty span as no tangents: here 0 tangents for 3
  // trajectories throw instead of being stepped without them.
  if (tangents.size() != trajectories.size()) {
    throw std::invalid_argument("odeStepBatch: a tangent for each trajectory, sizes differ");
  }
  runOn(kernel, trajectories, OdeBatchCarry{tangents, {}}, steps, observer);
}

void odeStepBatch(std::span<OdeTrajectory> trajectories, std::span<OdeTangent> tangents,
                  std::int64_t steps, OdeStepObserver* observer) {
  odeStepBatch(trajectories, tangents, steps, odeProcessKernel(), observer);
}

void odeStepBatch(std::span<OdeTrajectory> trajectories, const OdeBatchCarry& carry,
                  std::int64_t steps, StepKernel kernel, OdeStepObserver* observer) {
  runOn(kernel, trajectories, carry, steps, observer);
}

void odeStepBatch(std::span<OdeTrajectory> trajectories, const OdeBatchCarry& carry,
                  std::int64_t steps, OdeStepObserver* observer) {
  runOn(odeProcessKernel(), trajectories, carry, steps, observer);
}

namespace {

double scalarValue(OdeLaneFunction function, double x) {
  switch (function) {
    case OdeLaneFunction::Sine:
      return ode::scalarSine(x);
    case OdeLaneFunction::Cosine:
      return ode::scalarCosine(x);
    case OdeLaneFunction::Logarithm:
      return ode::scalarLogarithm(x);
  }
  // Reached only by a value outside the three enumerators.
  return 0;
}

void laneValues(StepKernel kernel, OdeLaneFunction function, std::span<const double> x,
                std::span<double> values, const char* name) {
  requireAvailable(kernel);
  // The vector kernels take their count from x alone and write as many results, so a shorter
  // `values` would be written past its end.
  if (x.size() != values.size()) throw std::invalid_argument(std::string(name) + ": sizes differ");
  switch (kernel) {
    case StepKernel::Avx512:
      odeLaneValuesAvx512(function, x, values);
      return;
    case StepKernel::Avx2:
      // Works in blocks of four, the last padded with zeros: 5 values take two blocks, and only
      // one result of the second is copied out.
      odeLaneValuesAvx2(function, x, values);
      return;
    case StepKernel::Scalar:
      for (std::size_t i = 0; i < x.size(); ++i) values[i] = scalarValue(function, x[i]);
      return;
  }
}

}  // namespace

void odeSines(StepKernel kernel, std::span<const double> x, std::span<double> sines) {
  laneValues(kernel, OdeLaneFunction::Sine, x, sines, "odeSines");
}

void odeCosines(StepKernel kernel, std::span<const double> x, std::span<double> cosines) {
  laneValues(kernel, OdeLaneFunction::Cosine, x, cosines, "odeCosines");
}

// In the vector kernels the logarithm has one form for every input, while sine and cosine change
// form beyond kFastSineRange.
void odeLogarithms(StepKernel kernel, std::span<const double> x, std::span<double> logarithms) {
  laneValues(kernel, OdeLaneFunction::Logarithm, x, logarithms, "odeLogarithms");
}

}  // namespace pendula::lab

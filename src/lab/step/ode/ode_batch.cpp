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

void requireAvailable(StepKernel kernel) {
  if (!stepKernelAvailable(kernel)) {
    throw std::invalid_argument(std::string("this CPU lacks the ") + odeKernelName(kernel) +
                                " kernel");
  }
}

}  // namespace

void odeStepBatch(std::span<OdeTrajectory> trajectories, std::int64_t steps, StepKernel kernel,
                  OdeStepObserver* observer) {
  requireAvailable(kernel);
  switch (kernel) {
    case StepKernel::Avx512:
      odeStepBatchAvx512(trajectories, steps, observer);
      return;
    case StepKernel::Avx2:
      odeStepBatchAvx2(trajectories, steps, observer);
      return;
    case StepKernel::Scalar:
      ode::runBatch<ode::ScalarOps>(trajectories, steps, observer);
      return;
  }
}

void odeStepBatch(std::span<OdeTrajectory> trajectories, std::int64_t steps,
                  OdeStepObserver* observer) {
  odeStepBatch(trajectories, steps, odeProcessKernel(), observer);
}

void odeSines(StepKernel kernel, std::span<const double> x, std::span<double> sines) {
  requireAvailable(kernel);
  if (x.size() != sines.size()) throw std::invalid_argument("odeSines: sizes differ");
  switch (kernel) {
    case StepKernel::Avx512:
      odeSinesAvx512(x, sines);
      return;
    case StepKernel::Avx2:
      odeSinesAvx2(x, sines);
      return;
    case StepKernel::Scalar:
      for (std::size_t i = 0; i < x.size(); ++i) sines[i] = ode::scalarSine(x[i]);
      return;
  }
}

}  // namespace pendula::lab

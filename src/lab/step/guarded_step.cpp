// The guarded step for one trajectory, and the choice of the batch kernel by what the
// CPU has. The formulas and their error bounds are in step_lanes.h, whole steps and
// batches in step_lanes_batch.h.
#include "lab/step/guarded_step.h"

#include <sleef.h>

#include "lab/step/step_batch.h"
#include "lab/step/step_lanes_batch.h"

namespace pendula {

namespace {

// SLEEF's scalar sine, documented with an error bound of 1.0 ULP.
struct ScalarSine {
  static constexpr bool kCosine = false;
  using D = lanes::Types<1>::D;
  [[gnu::always_inline]] static inline D sin(D x) { return D{Sleef_sin_u10(x[0])}; }
};

void add(GuardStats* total, const GuardStats& part) {
  if (total == nullptr) return;
  total->formulas += part.formulas;
  total->fallbacks += part.fallbacks;
}

}  // namespace

void guardedRk4Step(const PendulumParams& params, SimState& state, GuardStats* stats) {
  static const StepKernel kernel =
      stepKernelAvailable(StepKernel::Avx2) ? StepKernel::Avx2 : StepKernel::Scalar;
  guardedRk4Step(params, state, kernel, stats);
}

void guardedRk4Step(const PendulumParams& params, SimState& state, StepKernel kernel,
                    GuardStats* stats) {
  if (kernel != StepKernel::Scalar && stepKernelAvailable(StepKernel::Avx2)) {
    GuardStats part;
    try {
      guardedRk4StepAvx2(params, state, part);
    } catch (const RunError&) {
      add(stats, part);
      throw;
    }
    add(stats, part);
    return;
  }
  lanes::Groups<1, ScalarSine, 1, lanes::LaneControl<1>> one;
  one.p[0] = lanes::oneLane(params);
  lanes::LaneState<1>& y = one.y[0];
  y.rightAngle[0] = state.rightAngle;
  y.rightVelocity[0] = state.rightVelocity;
  y.leftAngle[0] = state.leftAngle;
  y.leftVelocity[0] = state.leftVelocity;
  y.time[0] = state.time;
  lanes::LaneControl<1>& control = one.control[0];
  control.rethrow = true;
  control.stats.formulas = lanes::kFormulasPerStep;
  // The values written before a raised error stay written, as in rk4Step.
  auto writeBack = [&] {
    state.rightAngle = y.rightAngle[0];
    state.rightVelocity = y.rightVelocity[0];
    state.leftAngle = y.leftAngle[0];
    state.leftVelocity = y.leftVelocity[0];
    add(stats, control.stats);
  };
  try {
    lanes::step<1, ScalarSine, 1>(one, false);
  } catch (const RunError&) {
    writeBack();
    throw;
  }
  writeBack();
}

float guardedTimeAfterStep(float time, float stepSize, GuardStats* stats) {
  lanes::LaneControl<1> control;
  control.rethrow = true;
  control.stats.formulas = 1;
  const float next =
      lanes::timeAfter<1>(lanes::Types<1>::F{time}, lanes::Types<1>::F{stepSize}, control)[0];
  add(stats, control.stats);
  return next;
}

bool stepKernelAvailable(StepKernel kernel) {
  switch (kernel) {
    case StepKernel::Scalar:
      return true;
    case StepKernel::Avx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case StepKernel::Avx512:
      return __builtin_cpu_supports("avx512f");
  }
  return false;
}

StepKernel bestStepKernel() {
  if (stepKernelAvailable(StepKernel::Avx512)) return StepKernel::Avx512;
  if (stepKernelAvailable(StepKernel::Avx2)) return StepKernel::Avx2;
  return StepKernel::Scalar;
}

const char* stepKernelName(StepKernel kernel) {
  switch (kernel) {
    case StepKernel::Scalar:
      return "scalar";
    case StepKernel::Avx2:
      return "AVX2";
    case StepKernel::Avx512:
      return "AVX-512";
  }
  return "?";
}

void guardedStepBatch(std::span<Trajectory> trajectories, std::int64_t steps, GuardStats* stats) {
  guardedStepBatch(trajectories, steps, bestStepKernel(), stats);
}

void guardedStepBatch(std::span<Trajectory> trajectories, std::int64_t steps,
                      StepObserver& observer, GuardStats* stats) {
  GuardStats part;
  switch (bestStepKernel()) {
    case StepKernel::Avx512:
      stepBatchAvx512(trajectories, steps, part, &observer);
      break;
    case StepKernel::Avx2:
      stepBatchAvx2(trajectories, steps, part, &observer);
      break;
    case StepKernel::Scalar:
      lanes::runBatch<1, ScalarSine>(trajectories, steps, part, &observer);
      break;
  }
  add(stats, part);
}

void guardedStepBatch(std::span<Trajectory> trajectories, std::int64_t steps, StepKernel kernel,
                      GuardStats* stats) {
  // A kernel the CPU does not have runs as the best one it has.
  if (!stepKernelAvailable(kernel)) kernel = bestStepKernel();
  GuardStats part;
  switch (kernel) {
    case StepKernel::Avx512:
      stepBatchAvx512(trajectories, steps, part);
      break;
    case StepKernel::Avx2:
      stepBatchAvx2(trajectories, steps, part);
      break;
    case StepKernel::Scalar:
      lanes::runBatch<1, ScalarSine>(trajectories, steps, part);
      break;
  }
  add(stats, part);
}

}  // namespace pendula

// The guarded step: rk4Step and the time update computed in double precision, for one
// trajectory or a batch of independent ones, with the reference's very bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "main/pendulum_model.h"

namespace pendula {

// How many stored formulas a guarded step computed, and how many of them it had to
// compute again by the reference formula because the double result could not prove
// the reference's float.
struct GuardStats {
  std::uint64_t formulas = 0;
  std::uint64_t fallbacks = 0;
};

// The instruction sets the guarded step can run on: one lane (scalar), 4 lanes of AVX2,
// 8 lanes of AVX-512.
enum class StepKernel { Scalar, Avx2, Avx512 };

// rk4Step with the same results to the last bit, and the same RunError 6 at the same
// formula (the state then holds what rk4Step leaves in it).
void guardedRk4Step(const PendulumParams& params, SimState& state, GuardStats* stats = nullptr);

// The same on a chosen kernel: Scalar, or the four values of the trajectory in the
// lanes of one register with AVX2 (Avx2 and Avx512 alike); a kernel the CPU lacks runs
// as Scalar. The overload above takes the fastest.
void guardedRk4Step(const PendulumParams& params, SimState& state, StepKernel kernel,
                    GuardStats* stats = nullptr);

// The run loop's time update, storeSingle(time + stepSize) in extended precision.
float guardedTimeAfterStep(float time, float stepSize, GuardStats* stats = nullptr);

// One trajectory of a batch. `error` is 0 while it runs; once a step raises a run-time
// error (6, an overflow) its code is kept here, the state is what the reference step
// left at that point, and the trajectory is not stepped again.
struct Trajectory {
  PendulumParams params;
  SimState state;
  int error = 0;
};

// Whether this CPU can run `kernel`, and the widest one it can.
bool stepKernelAvailable(StepKernel kernel);
StepKernel bestStepKernel();
const char* stepKernelName(StepKernel kernel);

// Watches the trajectories of a batch step by step.
class StepObserver {
 public:
  virtual ~StepObserver() = default;
  // After each step of the batch's trajectories from index `first` on: those still
  // running have a bit each in `lanes` (bit j for trajectory first + j), with the state
  // the step gave them in states[j] (its time advanced, its step count untouched).
  // Returns the bits of those that end there: they are not stepped again and keep that
  // state.
  virtual std::uint32_t stepped(std::size_t first, std::uint32_t lanes, const SimState* states) = 0;
};

// `steps` times, for every running trajectory: rk4Step, then the time update; the step
// count is the caller's. Each trajectory gets exactly the values of the reference.
// With an observer, each step of each trajectory is shown to it.
void guardedStepBatch(std::span<Trajectory> trajectories, std::int64_t steps,
                      GuardStats* stats = nullptr);
void guardedStepBatch(std::span<Trajectory> trajectories, std::int64_t steps, StepKernel kernel,
                      GuardStats* stats = nullptr);
void guardedStepBatch(std::span<Trajectory> trajectories, std::int64_t steps,
                      StepObserver& observer, GuardStats* stats = nullptr);

}  // namespace pendula

// Batches of independent trajectories of the ode model, stepped on the lanes of a kernel
// with exactly the bits of odeStep for every trajectory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "lab/step/guarded_step.h"
#include "lab/step/ode/ode_kernel.h"
#include "lab/step/ode/ode_model.h"
#include "lab/step/ode/ode_tangent.h"
#include "lab/step/ode/ode_tangent_frame.h"

namespace pendula::lab {

// One trajectory of a batch. `error` is 0 while it runs; once a step leaves the double
// range it is 6 (an overflow), the state is the last finite one, and the trajectory is
// not stepped again.
struct OdeTrajectory {
  OdeParams params;
  OdeState state;
  int error = 0;
};

// The least and greatest whole angle (TurnAngle::value, turns included) of each pendulum
// over the states a trajectory's steps gave, taken state by state as MotionRange takes
// them; each least lies above its greatest until the first state.
struct OdeAngleBounds {
  double rightMin = std::numeric_limits<double>::infinity();
  double rightMax = -std::numeric_limits<double>::infinity();
  double leftMin = std::numeric_limits<double>::infinity();
  double leftMax = -std::numeric_limits<double>::infinity();
  bool empty() const { return !(rightMin <= rightMax); }
  bool operator==(const OdeAngleBounds&) const = default;
};

// Watches the trajectories of a batch step by step.
class OdeStepObserver {
 public:
  virtual ~OdeStepObserver() = default;
  // After each step of the batch's trajectories from index `first` on: those still
  // running have a bit each in `lanes` (bit j for trajectory first + j), with the state
  // the step gave them in states[j] (its step count advanced). Returns the bits of those
  // that end there: they are not stepped again and keep that state.
  virtual std::uint32_t stepped(std::size_t first, std::uint32_t lanes, const OdeState* states) = 0;
};

// `steps` times odeStep for every running trajectory, on `kernel`; with an observer,
// each step of each trajectory is shown to it. Throws std::invalid_argument for a
// kernel this CPU lacks. The overloads without a kernel take odeProcessKernel().
void odeStepBatch(std::span<OdeTrajectory> trajectories, std::int64_t steps, StepKernel kernel,
                  OdeStepObserver* observer = nullptr);
void odeStepBatch(std::span<OdeTrajectory> trajectories, std::int64_t steps,
                  OdeStepObserver* observer = nullptr);

// The same, trajectories[i] carrying tangents[i] through its steps as
// odeStep(params, state, tangent) does, bit for bit: a lost tangent stays as it is, and
// at an overflow the tangent keeps what it had before that step. Throws
// std::invalid_argument as well for sizes that differ.
void odeStepBatch(std::span<OdeTrajectory> trajectories, std::span<OdeTangent> tangents,
                  std::int64_t steps, StepKernel kernel, OdeStepObserver* observer = nullptr);
void odeStepBatch(std::span<OdeTrajectory> trajectories, std::span<OdeTangent> tangents,
                  std::int64_t steps, OdeStepObserver* observer = nullptr);

// What a batch carries beside its trajectories, each either empty or one for each
// trajectory: tangents as above, bounds that every state a trajectory's steps give
// widens (kept in the kernel's lanes, so that a sweep needs no observer for its range),
// and frames of four tangents as odeStep(params, state, frame) carries them, bit for bit.
struct OdeBatchCarry {
  std::span<OdeTangent> tangents = {};
  std::span<OdeAngleBounds> bounds = {};
  std::span<OdeTangentFrame> frames = {};
};

// The same with what `carry` holds. Throws std::invalid_argument as well for sizes that
// differ.
void odeStepBatch(std::span<OdeTrajectory> trajectories, const OdeBatchCarry& carry,
                  std::int64_t steps, StepKernel kernel, OdeStepObserver* observer = nullptr);
void odeStepBatch(std::span<OdeTrajectory> trajectories, const OdeBatchCarry& carry,
                  std::int64_t steps, OdeStepObserver* observer = nullptr);

// The ode model's sine of each of `x` into `sines` (of the same size) as `kernel`
// computes it in its steps, for showing that the kernels agree. Throws
// std::invalid_argument for a kernel this CPU lacks or sizes that differ.
void odeSines(StepKernel kernel, std::span<const double> x, std::span<double> sines);
// The same for the tangent step's cosines and logarithms.
void odeCosines(StepKernel kernel, std::span<const double> x, std::span<double> cosines);
void odeLogarithms(StepKernel kernel, std::span<const double> x, std::span<double> logarithms);

}  // namespace pendula::lab

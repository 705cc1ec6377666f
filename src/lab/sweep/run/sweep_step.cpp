// The start and the step of a sweep's runs.
#include "lab/sweep/run/sweep_step.h"

#include "lab/base/model_inputs.h"
#include "lab/step/guarded_step.h"
#include "services/runtime/number_forms.h"

namespace pendula::lab {

void sweepStep(const PendulumParams& params, SimState& state) {
  // The guarded step gives the reference's bits, and its overflows at the same formula.
  guardedRk4Step(params, state);
  state.time = storeSingle(static_cast<long double>(state.time) + params.stepSize);
}

RunStart startRun(const SweepInputs& inputs) {
  // A grid point starts as a collect run with the same values does.
  ModelInputs model;
  model.rightFriction = inputs[SweepValue::RightFriction];
  model.driveAmplitude = inputs[SweepValue::DriveAmplitude];
  model.driveFrequency = inputs[SweepValue::DriveFrequency];
  model.leftFriction = inputs[SweepValue::LeftFriction];
  model.coupling = inputs[SweepValue::Coupling];
  model.stepSize = inputs[SweepValue::StepSize];
  model.rightAngle = inputs[SweepValue::RightAngle];
  model.rightVelocity = inputs[SweepValue::RightVelocity];
  model.leftAngle = inputs[SweepValue::LeftAngle];
  model.leftVelocity = inputs[SweepValue::LeftVelocity];
  return {paramsOf(model), stateOf(model)};
}

}  // namespace pendula::lab

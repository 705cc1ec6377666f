// A restart's parameters and state from the dialog's ten values.
#include "lab/base/model_inputs.h"

#include "services/runtime/number_forms.h"

namespace pendula::lab {

PendulumParams paramsOf(const ModelInputs& in) {
  PendulumParams params;
  params.rightFriction = in.rightFriction;
  params.driveAmplitude = in.driveAmplitude;
  params.driveFrequency = in.driveFrequency;
  params.leftFriction = in.leftFriction;
  params.coupling = in.coupling;
  params.stepSize = in.stepSize;
  params.rodLength = 60.0f;
  params.halfStep = storeSingle(static_cast<long double>(params.stepSize) / 2);
  params.sixthStep = storeSingle(static_cast<long double>(params.stepSize) / 6);
  return params;
}

SimState stateOf(const ModelInputs& in) {
  SimState state;
  state.rightAngle = state.initialRightAngle = in.rightAngle;
  state.rightVelocity = state.initialRightVelocity = in.rightVelocity;
  state.leftAngle = state.initialLeftAngle = in.leftAngle;
  state.leftVelocity = state.initialLeftVelocity = in.leftVelocity;
  state.time = 0;
  state.stepCount = 0;
  return state;
}

}  // namespace pendula::lab

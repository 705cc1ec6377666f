// The ten values of the parameter dialog as a lab run takes them, and the restart they
// make: the parameters with their derived steps and the state at time 0.
#pragma once

#include <cstdint>

#include "main/pendulum_model.h"

namespace pendula::lab {

// The model's inputs as the dialogs store them: 32-bit floats.
struct ModelInputs {
  float rightFriction = 0.01f;
  float driveAmplitude = 1.0f;
  float driveFrequency = 1.0f;
  float leftFriction = 0.01f;
  float coupling = 0.2f;
  float stepSize = 0.02f;
  float rightAngle = 0.0f;
  float rightVelocity = 3.0f;
  float leftAngle = 0.0f;
  float leftVelocity = 0.0f;
};

// The same ten values for the ode model, read from their text into doubles.
struct OdeInputs {
  double rightFriction = 0.01;
  double driveAmplitude = 1.0;
  double driveFrequency = 1.0;
  double leftFriction = 0.01;
  double coupling = 0.2;
  double stepSize = 0.02;
  double rightAngle = 0.0;
  double rightVelocity = 3.0;
  double leftAngle = 0.0;
  double leftVelocity = 0.0;
};

inline constexpr std::int64_t kMaxCount = 2147483647;  // 2^31 - 1

// The parameters a restart makes of `inputs`: halfStep and sixthStep derived.
PendulumParams paramsOf(const ModelInputs& inputs);

// The state a restart makes of `inputs`: time 0, the initial values copied.
SimState stateOf(const ModelInputs& inputs);

}  // namespace pendula::lab

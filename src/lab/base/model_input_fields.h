// The ten values of the parameter dialog as lab options: name, place and range.
#pragma once

#include <array>

#include "lab/base/input_values.h"
#include "lab/base/model_inputs.h"

namespace pendula::lab {

struct ModelInputField {
  const char* name;  // the option without "--", also the key in a run record
  float ModelInputs::*member;
  double OdeInputs::*odeMember;
  ValueRange range;
  const char* meaning;
};

// In the order of the parameter dialog's questions.
inline constexpr std::array<ModelInputField, 10> kModelInputFields{{
    {"right-angle", &ModelInputs::rightAngle, &OdeInputs::rightAngle, ValueRange::Any,
     "right pendulum's initial angle"},
    {"right-velocity", &ModelInputs::rightVelocity, &OdeInputs::rightVelocity, ValueRange::Velocity,
     "right pendulum's initial velocity"},
    {"right-friction", &ModelInputs::rightFriction, &OdeInputs::rightFriction, ValueRange::Friction,
     "right pendulum's coefficient of friction"},
    {"drive-amplitude", &ModelInputs::driveAmplitude, &OdeInputs::driveAmplitude,
     ValueRange::NonNegative, "driving amplitude"},
    {"drive-frequency", &ModelInputs::driveFrequency, &OdeInputs::driveFrequency,
     ValueRange::NonNegative, "driving frequency"},
    {"left-angle", &ModelInputs::leftAngle, &OdeInputs::leftAngle, ValueRange::Any,
     "left pendulum's initial angle"},
    {"left-velocity", &ModelInputs::leftVelocity, &OdeInputs::leftVelocity, ValueRange::Velocity,
     "left pendulum's initial velocity"},
    {"left-friction", &ModelInputs::leftFriction, &OdeInputs::leftFriction, ValueRange::Friction,
     "left pendulum's coefficient of friction"},
    {"coupling", &ModelInputs::coupling, &OdeInputs::coupling, ValueRange::Coupling, "coupling"},
    {"step-size", &ModelInputs::stepSize, &OdeInputs::stepSize, ValueRange::Positive,
     "integration step size"},
}};

}  // namespace pendula::lab

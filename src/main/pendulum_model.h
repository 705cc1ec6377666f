// The model of two coupled, damped pendula, the right one driven: parameters, state,
// start-up values, the fixed view constants, and the equations of motion.
#pragma once

#include <cstdint>
#include <limits>

#include "services/screen/screen.h"

namespace pendula {

static_assert(std::numeric_limits<long double>::digits == 64,
              "formulas are evaluated with the 64-bit mantissa of the x87 extended format");

struct PendulumParams {
  float rightFriction = 0;
  float driveAmplitude = 0;
  float driveFrequency = 0;
  float leftFriction = 0;
  float coupling = 0;
  float stepSize = 0;
  float halfStep = 0;
  float sixthStep = 0;
  float rodLength = 0;
};

struct SimState {
  float rightAngle = 0;
  float rightVelocity = 0;
  float leftAngle = 0;
  float leftVelocity = 0;
  float time = 0;
  std::int32_t stepCount = 0;
  float initialRightAngle = 0;
  float initialRightVelocity = 0;
  float initialLeftAngle = 0;
  float initialLeftVelocity = 0;
};

// The integrated values at one evaluation point, and their slopes.
struct EvaluationPoint {
  float rightAngle, rightVelocity, leftAngle, leftVelocity, time;
};
struct Slopes {
  float rightAngle, rightVelocity, leftAngle, leftVelocity;
};

// The oblique view: two projection rows and four fixed window points.
struct ViewConstants {
  float pi = 0;
  float s10 = 0, c10 = 0, s60 = 0;
  float viewU[3] = {0, 0, 0};
  float viewV[3] = {0, 0, 0};
  WindowPoint rightPivot{0, 0};
  WindowPoint leftPivot{0, 0};
  WindowPoint axleStart{0, 0};
  WindowPoint axleEnd{0, 0};

  // The window point of scene point (u, v, z).
  WindowPoint project(float u, float v, float z) const;
};

// The start-up values of the parameters and the state.
void setDefaults(PendulumParams& params, SimState& state);

// pi, the view rows and the four fixed points, once at start-up.
ViewConstants computeConstants();

// The equations of motion at `at`; each formula in extended precision, stored as float.
Slopes derivatives(const PendulumParams& params, const EvaluationPoint& at);

// The stored formulas of a step one by one, as `derivatives` and `rk4Step` evaluate
// them; a faster step recomputes single values through these.
float rightVelocitySlope(const PendulumParams& params, const EvaluationPoint& at);
float leftVelocitySlope(const PendulumParams& params, const EvaluationPoint& at);
// step * slope + value, and the time of an evaluation point: time + step.
float advancedValue(float step, float slope, float value);
float advancedTime(float time, float step);
// ((k1 + k4) + (k2 + k3) * 2) * sixthStep + value for one component.
float combinedSlopes(float k1, float k2, float k3, float k4, float sixthStep, float value);

// One fourth-order Runge-Kutta step of the four integrated values; `time` is unchanged.
void rk4Step(const PendulumParams& params, SimState& state);

}  // namespace pendula

// The pendulum model: start-up values, view constants and the equations of motion.
// Every formula runs in extended precision and is stored as a 32-bit float, so the
// results agree to the last bit with any implementation of the same rules.
#include "main/pendulum_model.h"

#include <cmath>

#include "services/runtime/number_forms.h"

namespace pendula {

void setDefaults(PendulumParams& params, SimState& state) {
  params.rightFriction = 0.01f;
  params.driveAmplitude = 1.0f;
  params.driveFrequency = 1.0f;
  params.leftFriction = 0.01f;
  params.coupling = 0.2f;
  params.stepSize = 0.02f;
  params.rodLength = 60.0f;
  state.rightAngle = 0.0f;
  state.rightVelocity = 3.0f;
  state.leftAngle = 0.0f;
  state.leftVelocity = 0.0f;
  state.time = 0.0f;
}

WindowPoint ViewConstants::project(float u, float v, float z) const {
  using L = long double;
  return {storeSingle(L{viewU[0]} * u + L{viewU[1]} * v + L{viewU[2]} * z),
          storeSingle(L{viewV[0]} * u + L{viewV[1]} * v + L{viewV[2]} * z)};
}

ViewConstants computeConstants() {
  using L = long double;
  ViewConstants view;
  view.pi = storeSingle(4.0L * std::atan(1.0L));
  view.s10 = storeSingle(std::sin(L{view.pi} / 18));
  view.c10 = storeSingle(std::cos(L{view.pi} / 18));
  view.s60 = storeSingle(std::sin(L{view.pi} / 3));
  // 0.5 is the exact cosine of 60 degrees, not a computed one.
  view.viewU[0] = 0.5f;
  view.viewU[1] = 0.0f;
  view.viewU[2] = storeSingle(-L{view.s60});
  view.viewV[0] = storeSingle(-(L{view.s10} * view.s60));
  view.viewV[1] = view.c10;
  view.viewV[2] = storeSingle(-(L{view.s10} * 0.5L));
  view.rightPivot = view.project(400, 120, 0);
  view.leftPivot = view.project(400, 120, 200);
  view.axleStart = view.project(400, 120, -80);
  view.axleEnd = view.project(400, 120, 280);
  return view;
}

float rightVelocitySlope(const PendulumParams& p, const EvaluationPoint& at) {
  using L = long double;
  // Friction less gravity, then the coupling, then the drive: added in this order.
  return storeSingle(((-L{p.rightFriction}) * at.rightVelocity - std::sin(L{at.rightAngle})) +
                     (L{at.leftAngle} - at.rightAngle) * p.coupling +
                     std::sin(L{p.driveFrequency} * at.time) * p.driveAmplitude);
}

float leftVelocitySlope(const PendulumParams& p, const EvaluationPoint& at) {
  using L = long double;
  return storeSingle(((-L{p.leftFriction}) * at.leftVelocity - std::sin(L{at.leftAngle})) +
                     (L{at.rightAngle} - at.leftAngle) * p.coupling);
}

float advancedValue(float step, float slope, float value) {
  return storeSingle(static_cast<long double>(step) * slope + value);
}

float advancedTime(float time, float step) {
  return storeSingle(static_cast<long double>(time) + step);
}

float combinedSlopes(float k1, float k2, float k3, float k4, float sixthStep, float value) {
  using L = long double;
  return storeSingle(((L{k1} + k4) + (L{k2} + k3) * 2) * sixthStep + value);
}

Slopes derivatives(const PendulumParams& p, const EvaluationPoint& at) {
  Slopes slopes;
  slopes.rightAngle = at.rightVelocity;
  slopes.rightVelocity = rightVelocitySlope(p, at);
  slopes.leftAngle = at.leftVelocity;
  slopes.leftVelocity = leftVelocitySlope(p, at);
  return slopes;
}

namespace {

// The evaluation point step * slope + y, each value stored as a float.
EvaluationPoint advance(const SimState& y, const Slopes& k, float step) {
  return {advancedValue(step, k.rightAngle, y.rightAngle),
          advancedValue(step, k.rightVelocity, y.rightVelocity),
          advancedValue(step, k.leftAngle, y.leftAngle),
          advancedValue(step, k.leftVelocity, y.leftVelocity), advancedTime(y.time, step)};
}

float combine(float k1, float k2, float k3, float k4, float sixthStep, float y) {
  return combinedSlopes(k1, k2, k3, k4, sixthStep, y);
}

}  // namespace

void rk4Step(const PendulumParams& p, SimState& y) {
  const Slopes k1 =
      derivatives(p, {y.rightAngle, y.rightVelocity, y.leftAngle, y.leftVelocity, y.time});
  const Slopes k2 = derivatives(p, advance(y, k1, p.halfStep));
  const Slopes k3 = derivatives(p, advance(y, k2, p.halfStep));
  const Slopes k4 = derivatives(p, advance(y, k3, p.stepSize));
  y.rightAngle = combine(k1.rightAngle, k2.rightAngle, k3.rightAngle, k4.rightAngle, p.sixthStep,
                         y.rightAngle);
  y.rightVelocity = combine(k1.rightVelocity, k2.rightVelocity, k3.rightVelocity, k4.rightVelocity,
                            p.sixthStep, y.rightVelocity);
  y.leftAngle =
      combine(k1.leftAngle, k2.leftAngle, k3.leftAngle, k4.leftAngle, p.sixthStep, y.leftAngle);
  y.leftVelocity = combine(k1.leftVelocity, k2.leftVelocity, k3.leftVelocity, k4.leftVelocity,
                           p.sixthStep, y.leftVelocity);
}

}  // namespace pendula

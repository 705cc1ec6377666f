// The model against hand-derived values and an independent reference integration.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "main/pendulum_model.h"
#include "services/runtime/errors.h"

namespace pendula {
namespace {

// Comparing bit patterns is stricter than comparing floats: it also tells 0 from -0.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// A pendulum pair at its start-up values that the tests step by hand. The half and sixth of the
// step are stored separately, so a test that changes stepSize must set those two as well.
struct Model {
  PendulumParams params;
  SimState state;
  Model() {
    setDefaults(params, state);
    params.halfStep = params.stepSize / 2;
    params.sixthStep = params.stepSize / 6;
  }
  EvaluationPoint at() const {
    return {state.rightAngle, state.rightVelocity, state.leftAngle, state.leftVelocity, state.time};
  }
  void step() {
    rk4Step(params, state);
    // The time moves on after rk4Step, which thus works from the time at the start of the step.
    // The sum is formed in long double and rounded to float once.
    state.time = static_cast<float>(static_cast<long double>(state.time) + params.stepSize);
  }
};

TEST(PendulumModel, FirstSlopesAtStartUp) {
  Model model;
  const Slopes slopes = derivatives(model.params, model.at());
  EXPECT_EQ(slopes.rightAngle, 3.0f);
  EXPECT_EQ(slopes.rightVelocity, -0.03f);
  EXPECT_EQ(slopes.leftAngle, 0.0f);
  EXPECT_EQ(slopes.leftVelocity, 0.0f);
}

// With frequency 0 an amplitude of 5 must give exactly the slope of amplitude 0, even at the late
// time 123.
TEST(PendulumModel, NoDriveWithFrequencyZero) {
  Model model;
  model.params.driveFrequency = 0;
  model.params.driveAmplitude = 5;
  EvaluationPoint point{0.5f, 0.25f, -0.5f, 0.0f, 123.0f};
  const Slopes driven = derivatives(model.params, point);
  model.params.driveAmplitude = 0;
  const Slopes free = derivatives(model.params, point);
  EXPECT_EQ(driven.rightVelocity, free.rightVelocity);
}

TEST(PendulumModel, IndependentPendulaWithoutCoupling) {
  Model model;
  model.params.coupling = 0;
  // 500 steps of 0.02 cover 10 units of time. The left pendulum starts at rest, so without
  // coupling it must stay at exactly 0.
  for (int i = 0; i < 500; ++i) model.step();
  EXPECT_EQ(model.state.leftAngle, 0.0f);
  EXPECT_EQ(model.state.leftVelocity, 0.0f);
  EXPECT_NE(model.state.rightAngle, 0.0f);
}

TEST(PendulumModel, ProjectedPointsOfTheView) {
  const ViewConstants view = computeConstants();
  struct Case {
    WindowPoint point;
    double x, y;
  } cases[] = {{view.rightPivot, 200.000, 58.023},
               {view.leftPivot, 26.795, 40.659},
               {view.axleStart, 269.282, 64.969},
               {view.axleEnd, -42.487, 33.713}};
  for (const auto& c : cases) {
    EXPECT_NEAR(c.point.x, c.x, 0.0005);
    EXPECT_NEAR(c.point.y, c.y, 0.0005);
  }
  EXPECT_EQ(view.viewU[0], 0.5f);
  // The bob formula 400 + rod * sine, 120 - rod * cosine gives 400, 180 for a rod of 60 at half a
  // turn. The point keeps the right pivot's x of 200.
  const WindowPoint inverted = view.project(400, 180, 0);
  EXPECT_NEAR(inverted.x, 200.0, 0.05);
  EXPECT_NEAR(inverted.y, 117.1, 0.05);
}

// Bits of an independent reference model that follows the same rules.
TEST(PendulumModel, FirstStepsMatchTheReferenceBitForBit) {
  Model model;
  EXPECT_EQ(model.params.halfStep, 0x1.47ae14p-7f);
  EXPECT_EQ(model.params.sixthStep, 0x1.b4e81ap-9f);
  model.step();
  // About 0.06, the start velocity 3 times the step 0.02, slightly reduced.
  EXPECT_EQ(bits(model.state.rightAngle), 0x3d75b8a2u);
  EXPECT_EQ(bits(model.state.rightVelocity), 0x403feda8u);
  EXPECT_EQ(bits(model.state.leftAngle), 0x3556ba15u);
  EXPECT_EQ(bits(model.state.leftVelocity), 0x38fb9b7bu);
  model.step();
  model.step();
  EXPECT_EQ(bits(model.state.rightAngle), 0x3e382b4au);
  EXPECT_EQ(bits(model.state.rightVelocity), 0x403f9623u);
  EXPECT_EQ(bits(model.state.leftAngle), 0x37b512b3u);
  EXPECT_EQ(bits(model.state.leftVelocity), 0x3a8d69d9u);
  EXPECT_EQ(model.state.time, 0.0599999987f);
}

TEST(PendulumModel, UnreducedAnglesAndOverflow) {
  Model model;
  model.state.rightAngle = 1000.0f;  // many full turns
  EXPECT_NO_THROW(model.step());
  EXPECT_TRUE(std::isfinite(model.state.rightAngle));

  // The velocity is close to the largest float, about 3.4e38, so multiplying it by such steps goes
  // far beyond what the state can hold.
  model.state.rightVelocity = 3e38f;
  model.params.stepSize = 1e10f;
  model.params.halfStep = 5e9f;
  model.params.sixthStep = 1.6e9f;
  // The exception is caught by hand because its code is checked too, not just its type.
  try {
    model.step();
    FAIL() << "an overflowing step must raise";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code, 6);
  }
}

}  // namespace
}  // namespace pendula

// The largest Lyapunov exponent of the step map on cases whose answer is known.
#include <gtest/gtest.h>

#include "lab/measures/lyapunov.h"
#include "lab/sweep/run/sweep_step.h"

namespace pendula::lab {
namespace {

double exponentOf(const SweepInputs& inputs, int ignore, int store) {
  RunStart run = startRun(inputs);
  for (int n = 0; n < ignore; ++n) sweepStep(run.params, run.state);
  LyapunovEstimate estimate;
  for (int n = 0; n < store; ++n) {
    estimate.advance(run.params, run.state);
    sweepStep(run.params, run.state);
  }
  EXPECT_EQ(estimate.steps(), store);
  return estimate.exponent(run.params);
}

SweepInputs withoutDrive() {
  SweepInputs inputs;
  inputs[SweepValue::DriveAmplitude] = 0;
  return inputs;
}

// At rest in the lower position without drive each linearised pendulum is a damped
// oscillator x'' + g x' + (1 + k) x = ..., whose slowest decay rate is -g/2 when both
// frictions are equal, whatever the coupling; with unequal frictions and no coupling
// the pendulum of the smaller friction decays slowest.
TEST(Lyapunov, RestingPendulaDecayAtHalfTheirFriction) {
  struct Case {
    float rightFriction, leftFriction, coupling;
    double expected, tolerance;
  };
  const Case cases[] = {
      {0.1f, 0.1f, 0.0f, -0.05, 1e-3},
      {0.1f, 0.1f, 2.0f, -0.05, 1e-3},  // a sign error in the coupling would grow
      {0.4f, 0.2f, 0.0f, -0.1, 5e-3},
  };
  for (const Case& c : cases) {
    SweepInputs inputs = withoutDrive();
    inputs[SweepValue::RightVelocity] = 0;
    inputs[SweepValue::RightFriction] = c.rightFriction;
    inputs[SweepValue::LeftFriction] = c.leftFriction;
    inputs[SweepValue::Coupling] = c.coupling;
    EXPECT_NEAR(exponentOf(inputs, 0, 5000), c.expected, c.tolerance)
        << c.rightFriction << " " << c.leftFriction << " " << c.coupling;
  }
}

// The start-up motion without drive: once the swinging has died down to small
// oscillations the exponent is half the friction of 0.01.
TEST(Lyapunov, NegativeForTheDefaultDampedMotionWithoutDrive) {
  EXPECT_NEAR(exponentOf(withoutDrive(), 50000, 5000), -0.005, 2e-4);
}

// Two free pendula, no friction, no coupling: the motion is regular, the tangent vector
// grows only linearly (the period depends on the amplitude), so the estimate falls
// towards 0 like log(T) / T.
TEST(Lyapunov, CloseToZeroWithoutFrictionAndCoupling) {
  SweepInputs inputs = withoutDrive();
  inputs[SweepValue::RightFriction] = 0;
  inputs[SweepValue::LeftFriction] = 0;
  inputs[SweepValue::Coupling] = 0;
  inputs[SweepValue::RightVelocity] = 1;  // swings to 60 degrees
  const double exponent = exponentOf(inputs, 0, 20000);
  EXPECT_GE(exponent, 0);
  EXPECT_LT(exponent, 0.01);
}

// The program's own start-up values (drive amplitude 1, frequency 1, coupling 0.2,
// friction 0.01) give chaotic motion, and so does the classic single driven pendulum
// (friction 0.5, amplitude 1.5, frequency 2/3) with the left one left out.
TEST(Lyapunov, PositiveForChaoticMotion) {
  EXPECT_GT(exponentOf(SweepInputs{}, 0, 20000), 0.1);
  SweepInputs classic;
  classic[SweepValue::RightFriction] = 0.5f;
  classic[SweepValue::DriveAmplitude] = 1.5f;
  classic[SweepValue::DriveFrequency] = 0.6667f;
  classic[SweepValue::Coupling] = 0;
  EXPECT_GT(exponentOf(classic, 5000, 20000), 0.05);
}

}  // namespace
}  // namespace pendula::lab

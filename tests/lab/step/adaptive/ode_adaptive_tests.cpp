// The adaptive integrators of the ode model: their names, their accuracy against the fixed
// RK4 step and each other, their samples on the step grid, their energy and their failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "lab/step/adaptive/ode_adaptive.h"
#include "lab/step/ode/ode_model.h"

namespace pendula::lab {
namespace {

constexpr long double kTwoPiLong = 6.283185307179586476925286766559L;

constexpr OdeIntegrator kAdaptive[] = {OdeIntegrator::Fehlberg78, OdeIntegrator::DormandPrince5,
                                       OdeIntegrator::BulirschStoer};

long double angleOf(const TurnAngle& a) { return kTwoPiLong * a.turns + a.remainder; }

// The largest difference of the two states' angles (turns included) and velocities.
double distance(const OdeState& a, const OdeState& b) {
  const long double d[] = {angleOf(a.right) - angleOf(b.right), angleOf(a.left) - angleOf(b.left),
                           static_cast<long double>(a.rightVelocity) - b.rightVelocity,
                           static_cast<long double>(a.leftVelocity) - b.leftVelocity};
  long double largest = 0;
  for (const long double x : d) largest = std::fmax(largest, std::fabs(x));
  return static_cast<double>(largest);
}

// The state after `steps` steps from `start`, failing the test if the run fails.
OdeState runTo(const OdeParams& params, const OdeState& start, std::int64_t steps,
               OdeIntegrator integrator, double tolerance) {
  OdeState state = start;
  const OdeRunOutcome outcome = odeAdaptiveRun(params, state, steps, integrator, tolerance);
  EXPECT_TRUE(outcome.ok()) << odeRunMessage(outcome);
  EXPECT_EQ(state.step, start.step + steps);
  return state;
}

TEST(OdeIntegratorNames, EachNameGivesItsIntegratorAndAnUnknownOneNone) {
  struct Case {
    const char* name;
    OdeIntegrator integrator;
  };
  for (const Case c : {Case{"rk4", OdeIntegrator::Rk4}, Case{"rkf78", OdeIntegrator::Fehlberg78},
                       Case{"dopri5", OdeIntegrator::DormandPrince5},
                       Case{"bulirsch-stoer", OdeIntegrator::BulirschStoer}}) {
    EXPECT_STREQ(odeIntegratorName(c.integrator), c.name);
    EXPECT_EQ(odeIntegratorNamed(c.name), c.integrator) << c.name;
  }
  for (const char* unknown : {"", "RK4", "rkf45", "dopri", "bulirsch", "rk4 ", "euler"}) {
    EXPECT_FALSE(odeIntegratorNamed(unknown).has_value()) << '"' << unknown << '"';
  }
}

// Driven, damped, coupled cases and three step sizes for each, small enough for RK4's error
// to scale as h^4 (the start-up values turn over, and need the smaller ones).
struct ConvergenceCase {
  const char* what;
  double driveAmplitude, driveFrequency, coupling;
  double rightAngle, rightVelocity, leftAngle, leftVelocity;
  double steps[3];
};

constexpr ConvergenceCase kConvergenceCases[] = {
    {"start-up values", 1, 1, 0.2, 0, 3, 0, 0, {0.01, 0.005, 0.0025}},
    {"swinging, slower drive", 1.2, 0.7, 0.3, 1, 0, -0.5, 1, {0.04, 0.02, 0.01}},
};

OdeParams paramsOf(const ConvergenceCase& c, double stepSize) {
  OdeParams p;  // the frictions of the start-up values: 0.01 each
  p.driveAmplitude = c.driveAmplitude;
  p.driveFrequency = c.driveFrequency;
  p.coupling = c.coupling;
  p.stepSize = stepSize;
  return p;
}

OdeState startOf(const ConvergenceCase& c) {
  return odeStart(c.rightAngle, c.rightVelocity, c.leftAngle, c.leftVelocity);
}

TEST(OdeAdaptiveAccuracy, Rk4ErrorFallsSixteenFoldWhenTheStepHalves) {
  // The global error at the final time t = 20, against each adaptive integrator at 1e-12
  // on the same sample grid.
  constexpr double kFinalTime = 20;
  for (const ConvergenceCase& c : kConvergenceCases) {
    for (const OdeIntegrator reference : kAdaptive) {
      double errors[3];
      for (int i = 0; i < 3; ++i) {
        const OdeParams p = paramsOf(c, c.steps[i]);
        const auto steps = static_cast<std::int64_t>(std::llround(kFinalTime / c.steps[i]));
        ASSERT_EQ(odeTime(p, steps), kFinalTime);
        errors[i] = distance(runTo(p, startOf(c), steps, OdeIntegrator::Rk4, 0),
                             runTo(p, startOf(c), steps, reference, 1e-12));
      }
      for (int i = 0; i < 2; ++i) {
        const double ratio = errors[i] / errors[i + 1];
        EXPECT_GE(ratio, 12.8) << c.what << ", " << odeIntegratorName(reference) << ", h "
                               << c.steps[i] << ": errors " << errors[i] << " " << errors[i + 1];
        EXPECT_LE(ratio, 19.2) << c.what << ", " << odeIntegratorName(reference) << ", h "
                               << c.steps[i] << ": errors " << errors[i] << " " << errors[i + 1];
      }
    }
  }
}

TEST(OdeAdaptiveAccuracy, TheAdaptiveIntegratorsAgreeToTheirTolerance) {
  // Samples 0.5 apart, so that the tolerance and not the interval sets their steps; each
  // step's error is within the tolerance, and the difference after t = 20, the sum of a
  // few hundred such errors grown by the motion, within 10^4 times it.
  for (const ConvergenceCase& c : kConvergenceCases) {
    const OdeParams p = paramsOf(c, 0.5);
    for (const double tolerance : {1e-10, 1e-12}) {
      std::vector<OdeState> ends;
      for (const OdeIntegrator integrator : kAdaptive) {
        ends.push_back(runTo(p, startOf(c), 40, integrator, tolerance));
      }
      for (std::size_t i = 0; i < ends.size(); ++i) {
        for (std::size_t j = i + 1; j < ends.size(); ++j) {
          EXPECT_LE(distance(ends[i], ends[j]), 1e4 * tolerance)
              << c.what << ": " << odeIntegratorName(kAdaptive[i]) << " and "
              << odeIntegratorName(kAdaptive[j]) << " at " << tolerance;
        }
      }
    }
  }
}

TEST(OdeAdaptiveAccuracy, Rk4AgreesWithTheAdaptiveIntegratorsToItsOwnError) {
  // RK4's error at h estimated from h and h / 2 alone (Richardson: 16/15 of their
  // difference) is what the adaptive integrators measure, to a quarter.
  constexpr double kFinalTime = 20;
  for (const ConvergenceCase& c : kConvergenceCases) {
    const double h = c.steps[1];
    const auto steps = static_cast<std::int64_t>(std::llround(kFinalTime / h));
    const OdeState rk4 = runTo(paramsOf(c, h), startOf(c), steps, OdeIntegrator::Rk4, 0);
    const OdeState halved = runTo(paramsOf(c, h / 2), startOf(c), 2 * steps, OdeIntegrator::Rk4, 0);
    const double estimate = distance(rk4, halved) * 16 / 15;
    for (const OdeIntegrator integrator : kAdaptive) {
      const double measured =
          distance(rk4, runTo(paramsOf(c, h), startOf(c), steps, integrator, 1e-12));
      EXPECT_GE(measured, 0.75 * estimate) << c.what << ", " << odeIntegratorName(integrator);
      EXPECT_LE(measured, 1.25 * estimate) << c.what << ", " << odeIntegratorName(integrator);
    }
  }
}

// The fixed step's states after each of `steps` steps from `start`.
std::vector<OdeState> fixedSamples(const OdeParams& params, OdeState state, std::int64_t steps) {
  std::vector<OdeState> samples;
  for (std::int64_t i = 0; i < steps; ++i) {
    EXPECT_EQ(odeStep(params, state), OdeQuantity::None);
    samples.push_back(state);
  }
  return samples;
}

TEST(OdeAdaptiveSamples, EachStepIsSampledOnTheGridAndTurnsOverAsInTheFixedStep) {
  // A driven pendulum turning over fast, sampled every 0.005 from a first step count far
  // out as well, where the drive's phase must come from the exact clock: at step 3e12
  // (t = 1.5e10) a double time would misplace it by 2e-6 rad.
  struct Case {
    std::int64_t first, steps;
    double minTurns;  // how far the right pendulum turns over at least
  };
  OdeParams p;
  p.stepSize = 0.005;
  p.rightFriction = 0;
  p.coupling = 0.05;
  for (const Case c : {Case{0, 10000, 15}, Case{12345, 10000, 5}, Case{3000000000000, 400, 0}}) {
    OdeState start = odeStart(0.5, 5, -0.3, -2);
    start.step = c.first;
    const std::vector<OdeState> fixed = fixedSamples(p, start, c.steps);
    ASSERT_GE(std::fabs(fixed.back().right.turns - start.right.turns), c.minTurns) << c.first;
    // RK4's own error at each sample, from a run of half the step (to 16/15 of the
    // difference); the same motion, as step 2n of h / 2 is the time of step n of h.
    OdeParams half = p;
    half.stepSize = p.stepSize / 2;
    OdeState halfStart = start;
    halfStart.step = 2 * c.first;
    const std::vector<OdeState> halved = fixedSamples(half, halfStart, 2 * c.steps);
    double rk4Error = 0;
    for (std::size_t i = 0; i < fixed.size(); ++i) {
      rk4Error = std::fmax(rk4Error, distance(fixed[i], halved[2 * i + 1]) * 16 / 15);
    }
    for (const OdeIntegrator integrator :
         {OdeIntegrator::Rk4, OdeIntegrator::Fehlberg78, OdeIntegrator::DormandPrince5,
          OdeIntegrator::BulirschStoer}) {
      const char* name = odeIntegratorName(integrator);
      std::vector<OdeState> samples;
      OdeState state = start;
      const OdeRunOutcome outcome = odeAdaptiveRun(
          p, state, c.steps, integrator, 1e-12, [&](const OdeState& s) { samples.push_back(s); });
      ASSERT_TRUE(outcome.ok()) << odeRunMessage(outcome);
      EXPECT_EQ(outcome.step, c.first + c.steps) << name;
      ASSERT_EQ(samples.size(), fixed.size()) << name;
      EXPECT_EQ(state, samples.back()) << name;
      double largest = 0;
      for (std::size_t i = 0; i < samples.size(); ++i) {
        const OdeState& s = samples[i];
        ASSERT_EQ(s.step, c.first + static_cast<std::int64_t>(i) + 1) << name;
        ASSERT_GE(s.right.remainder, -kPi) << name << " " << s.step;
        ASSERT_LE(s.right.remainder, kPi) << name << " " << s.step;
        ASSERT_GE(s.left.remainder, -kPi) << name << " " << s.step;
        ASSERT_LE(s.left.remainder, kPi) << name << " " << s.step;
        ASSERT_EQ(s.right.turns, std::round(s.right.turns)) << name << " " << s.step;
        ASSERT_EQ(s.left.turns, std::round(s.left.turns)) << name << " " << s.step;
        // The same turns as the fixed step's, but for a remainder on the edge of ±pi, where
        // a difference of the last digits may count it on either side.
        const OdeState& f = fixed[i];
        if (kPi - std::fabs(f.right.remainder) > 1e-6) {
          ASSERT_EQ(s.right.turns, f.right.turns) << name << " " << s.step;
        }
        if (kPi - std::fabs(f.left.remainder) > 1e-6) {
          ASSERT_EQ(s.left.turns, f.left.turns) << name << " " << s.step;
        }
        largest = std::fmax(largest, distance(s, f));
      }
      if (integrator == OdeIntegrator::Rk4) {
        // The fixed step itself, to the bit.
        EXPECT_EQ(largest, 0) << c.first;
      } else {
        // RK4's own error, and the adaptive one's: the hundreds of steps' 1e-12 each.
        EXPECT_LE(largest, 1.5 * rk4Error + 1e-9)
            << name << " from step " << c.first << ", RK4's error " << rk4Error;
      }
    }
  }
}

// The energy of the frictionless, undriven pendula: kinetic, gravity and the coupling's
// spring, which stretches with the whole difference of the angles, turns included.
long double energy(const OdeParams& p, const OdeState& s) {
  const long double right = angleOf(s.right), left = angleOf(s.left);
  const long double vr = s.rightVelocity, vl = s.leftVelocity;
  return vr * vr / 2 + vl * vl / 2 + (1 - std::cos(right)) + (1 - std::cos(left)) +
         p.coupling * (left - right) * (left - right) / 2;
}

TEST(OdeAdaptiveEnergy, FrictionlessUndrivenPendulaKeepTheirEnergyToTheTolerance) {
  // Over t = 2000 in samples 0.25 apart (several adaptive steps each), the energy may
  // drift by about the tolerance per unit of time: 2000 times it, relative, or absolute
  // for an energy below 1 (as the tolerance itself is both).
  struct Case {
    double rightVelocity, leftVelocity, coupling;
  };
  constexpr double kFinalTime = 2000;
  for (const Case c : {Case{4, -4, 0.05}, Case{0.3, 0, 0.2}}) {
    OdeParams p;
    p.rightFriction = p.leftFriction = p.driveAmplitude = 0;
    p.coupling = c.coupling;
    p.stepSize = 0.25;
    for (const OdeIntegrator integrator : kAdaptive) {
      for (const double tolerance : {1e-10, 1e-12}) {
        OdeState state = odeStart(0.1, c.rightVelocity, -0.2, c.leftVelocity);
        const long double start = energy(p, state);
        long double drift = 0;
        const OdeRunOutcome outcome = odeAdaptiveRun(
            p, state, static_cast<std::int64_t>(kFinalTime / p.stepSize), integrator, tolerance,
            [&](const OdeState& s) { drift = std::fmax(drift, std::fabs(energy(p, s) - start)); });
        ASSERT_TRUE(outcome.ok()) << odeRunMessage(outcome);
        EXPECT_LE(drift, kFinalTime * tolerance * std::fmax(start, 1.0L))
            << odeIntegratorName(integrator) << " at " << tolerance << ", velocity "
            << c.rightVelocity;
      }
    }
  }
}

TEST(OdeAdaptiveFailures, ARunLeavingTheDoubleRangeSaysSoAndKeepsItsLastSample) {
  OdeParams p;
  p.driveAmplitude = 1e308;
  for (const OdeIntegrator integrator :
       {OdeIntegrator::Rk4, OdeIntegrator::Fehlberg78, OdeIntegrator::DormandPrince5,
        OdeIntegrator::BulirschStoer}) {
    const char* name = odeIntegratorName(integrator);
    OdeState state = odeStart(0, 0, 0, 0);
    std::int64_t samples = 0;
    const OdeRunOutcome outcome = odeAdaptiveRun(p, state, 1000, integrator, kOdeDefaultTolerance,
                                                 [&](const OdeState&) { ++samples; });
    ASSERT_EQ(outcome.failure, OdeRunFailure::LeftDoubleRange) << name;
    EXPECT_NE(outcome.quantity, OdeQuantity::None) << name;
    EXPECT_EQ(outcome.integrator, integrator);
    EXPECT_EQ(outcome.step, state.step) << name;
    EXPECT_EQ(samples, state.step) << name;
    for (const double x : {state.right.turns, state.right.remainder, state.rightVelocity,
                           state.left.turns, state.left.remainder, state.leftVelocity}) {
      EXPECT_TRUE(std::isfinite(x)) << name;
    }
    const std::string message = odeRunMessage(outcome);
    EXPECT_NE(message.find(name), std::string::npos) << message;
    EXPECT_NE(message.find(odeQuantityName(outcome.quantity)), std::string::npos) << message;
    EXPECT_NE(message.find("double range"), std::string::npos) << message;
    EXPECT_NE(message.find(" " + std::to_string(state.step) + " "), std::string::npos) << message;
  }
}

TEST(OdeAdaptiveFailures, SettingsNoStepCanMeetEndTheRunWithAReason) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double stepSize, tolerance;
    OdeRunFailure failure, orFailure;  // the one or the other
  };
  for (const Case c : {
           Case{"zero tolerance", 0.02, 0, OdeRunFailure::BadTolerance,
                OdeRunFailure::BadTolerance},
           Case{"negative tolerance", 0.02, -1e-10, OdeRunFailure::BadTolerance,
                OdeRunFailure::BadTolerance},
           Case{"NaN tolerance", 0.02, kNaN, OdeRunFailure::BadTolerance,
                OdeRunFailure::BadTolerance},
           Case{"infinite tolerance", 0.02, kInf, OdeRunFailure::BadTolerance,
                OdeRunFailure::BadTolerance},
           Case{"zero step", 0, 1e-10, OdeRunFailure::BadStepSize, OdeRunFailure::BadStepSize},
           Case{"negative step", -0.02, 1e-10, OdeRunFailure::BadStepSize,
                OdeRunFailure::BadStepSize},
           Case{"NaN step", kNaN, 1e-10, OdeRunFailure::BadStepSize, OdeRunFailure::BadStepSize},
           // Below the doubles' own rounding: the steps shrink, or never get anywhere.
           Case{"tolerance 1e-300", 0.02, 1e-300, OdeRunFailure::StepVanished,
                OdeRunFailure::TooManyTries},
           // An interval longer than the most tries can cover.
           Case{"step 1e5", 1e5, 1e-12, OdeRunFailure::TooManyTries, OdeRunFailure::TooManyTries},
       }) {
    OdeParams p;
    p.stepSize = c.stepSize;
    for (const OdeIntegrator integrator : kAdaptive) {
      const char* name = odeIntegratorName(integrator);
      const OdeState start = odeStart(0, 3, 0, 0);
      OdeState state = start;
      int samples = 0;
      const OdeRunOutcome outcome =
          odeAdaptiveRun(p, state, 5, integrator, c.tolerance, [&](const OdeState&) { ++samples; });
      EXPECT_TRUE(outcome.failure == c.failure || outcome.failure == c.orFailure)
          << c.what << ", " << name << ": " << odeRunMessage(outcome);
      EXPECT_EQ(outcome.step, 0) << c.what << ", " << name;
      EXPECT_EQ(state, start) << c.what << ", " << name;
      EXPECT_EQ(samples, 0) << c.what << ", " << name;
      EXPECT_NE(odeRunMessage(outcome).find(name), std::string::npos) << c.what;
    }
  }
  // The fixed step has no tolerance to check.
  OdeState state = odeStart(0, 3, 0, 0);
  EXPECT_TRUE(odeAdaptiveRun(OdeParams{}, state, 5, OdeIntegrator::Rk4, kNaN).ok());
  EXPECT_EQ(state.step, 5);
}

}  // namespace
}  // namespace pendula::lab

// The ode model's clock, its angles of whole turns, its step's physics and its overflow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "lab/step/ode/ode_model.h"

namespace pendula::lab {
namespace {

constexpr long double kTwoPiLong = 6.283185307179586476925286766559L;

// The drive's phase W * m * h in long double (about 1e-11 rad at 1e8 rad), wrapped to
// (-pi, pi].
long double referencePhase(double frequency, double step, double m) {
  const long double phase = static_cast<long double>(frequency) * step * m;
  long double r = std::fmod(phase, kTwoPiLong);
  if (r > kTwoPiLong / 2) r -= kTwoPiLong;
  if (r <= -kTwoPiLong / 2) r += kTwoPiLong;
  return r;
}

long double wrappedDistance(long double a, long double b) {
  long double d = std::fmod(a - b, kTwoPiLong);
  if (d > kTwoPiLong / 2) d -= kTwoPiLong;
  if (d < -kTwoPiLong / 2) d += kTwoPiLong;
  return std::fabs(d);
}

TEST(OdeClock, TheTimeOfStepNIsNTimesTheStep) {
  // Where the program's float clock changes its advance, and the last step count.
  for (const std::int64_t n :
       {0LL, 1LL, 25599LL, 25600LL, 409600LL, 3276800LL, 26214400LL, 2147483647LL}) {
    for (const double h : {0.02, 0.001, 0.3}) {
      OdeParams params;
      params.stepSize = h;
      const long double exact = static_cast<long double>(n) * h;
      EXPECT_LE(std::fabs(odeTime(params, n) - exact), 1.2e-16L * exact) << n << " " << h;
    }
  }
}

TEST(OdeClock, TheDrivePhaseStaysExactToTheLastStepCount) {
  for (const double frequency : {1.0, 0.6667, 2.5, 1e-3}) {
    for (const double h : {0.02, 0.001}) {
      OdeParams params;
      params.driveFrequency = frequency;
      params.stepSize = h;
      for (const double m : {0.0, 0.5, 1.0, 25600.0, 26214400.5, 1e9, 2147483646.5, 2147483647.0}) {
        const double phase = drivePhase(params, m);
        EXPECT_LE(wrappedDistance(phase, referencePhase(frequency, h, m)), 1e-10L)
            << frequency << " " << h << " " << m;
        EXPECT_LE(std::fabs(phase), kPi + 1e-15) << m;
      }
    }
  }
}

TEST(OdeAngles, AnAngleIsWholeTurnsAndARemainderInTheHalfOpenInterval) {
  // Past 2^34 the remainder is the exact one, for angles up to the largest double.
  for (const double angle :
       {0.0, -0.0, 1e-300, kPi, -kPi, 3 * kPi, -3 * kPi, 2.5, -7.0, 1e6, -1e6 + 0.5, 8589934592.0,
        -123456.789, 0x1.0000000020000p+34, 3e13, 1e18, -1e21, 1e300, -1.7976931348623157e308}) {
    const TurnAngle a = turnAngleOf(angle);
    EXPECT_EQ(a.turns, std::round(a.turns)) << angle;
    EXPECT_GE(a.remainder, -kPi) << angle;
    EXPECT_LE(a.remainder, kPi) << angle;
    const long double back = kTwoPiLong * a.turns + a.remainder;
    EXPECT_LE(std::fabs(back - angle), 4e-16L * std::fmax(1.0, std::fabs(angle))) << angle;
  }
}

// The energy of the frictionless, undriven pendula: kinetic, gravity and the coupling's
// spring, which stretches with the whole difference of the angles, turns included.
long double energy(const OdeParams& p, const OdeState& s) {
  const long double right = kTwoPiLong * s.right.turns + s.right.remainder;
  const long double left = kTwoPiLong * s.left.turns + s.left.remainder;
  const long double vr = s.rightVelocity, vl = s.leftVelocity;
  return vr * vr / 2 + vl * vl / 2 + (1 - std::cos(right)) + (1 - std::cos(left)) +
         p.coupling * (left - right) * (left - right) / 2;
}

TEST(OdeStep, FrictionlessPendulaKeepTheirEnergyWhileTheyTurnOver) {
  struct Case {
    double rightVelocity, leftVelocity, coupling;
    double minTurns;  // how far the right pendulum turns over at least
  };
  for (const Case c :
       {Case{3, 0, 0.2, 0}, Case{4, -4, 0.05, 30}, Case{2.5, 2.4, 0.3, 15}, Case{0.3, 0, 0.2, 0}}) {
    OdeParams p;
    p.rightFriction = p.leftFriction = p.driveAmplitude = 0;
    p.coupling = c.coupling;
    OdeState s = odeStart(0.1, c.rightVelocity, -0.2, c.leftVelocity);
    const long double start = energy(p, s);
    for (int i = 0; i < 20000; ++i) {
      ASSERT_EQ(odeStep(p, s), OdeQuantity::None);
      ASSERT_GE(s.right.remainder, -kPi);
      ASSERT_LE(s.right.remainder, kPi);
      ASSERT_GE(s.left.remainder, -kPi);
      ASSERT_LE(s.left.remainder, kPi);
    }
    EXPECT_EQ(s.step, 20000);
    EXPECT_GE(std::fabs(s.right.turns), c.minTurns) << c.rightVelocity;
    EXPECT_LE(std::fabs(energy(p, s) - start), 1e-7L * start) << c.rightVelocity;
  }
}

TEST(OdeStep, SmallSwingsOfOneFreePendulumTakeTwoPiAPeriod) {
  // Linearised, the left pendulum alone swings as cos(t): half a period is pi.
  OdeParams p;
  p.rightFriction = p.leftFriction = p.driveAmplitude = p.coupling = 0;
  p.stepSize = 0.001;
  OdeState s = odeStart(0, 0, 1e-6, 0);
  std::int64_t crossing = 0;
  double previous = s.left.remainder;
  while (crossing == 0) {
    ASSERT_EQ(odeStep(p, s), OdeQuantity::None);
    if (previous > 0 && s.left.remainder <= 0) crossing = s.step;
    previous = s.left.remainder;
  }
  // The first zero of cos(t) lies at pi / 2.
  EXPECT_NEAR(odeTime(p, crossing), kPi / 2, p.stepSize);
}

TEST(OdeStep, AStepLeavingTheDoubleRangeNamesItsQuantityAndKeepsTheState) {
  OdeParams p;
  p.driveAmplitude = 1e308;
  p.stepSize = 10;
  OdeState s = odeStart(0, 0, 0, 0);
  OdeQuantity quantity = OdeQuantity::None;
  for (int i = 0; i < 10 && quantity == OdeQuantity::None; ++i) {
    const OdeState before = s;
    quantity = odeStep(p, s);
    if (quantity != OdeQuantity::None) {
      EXPECT_EQ(s, before);
    }
  }
  EXPECT_NE(quantity, OdeQuantity::None);
  EXPECT_STRNE(odeQuantityName(quantity), "nothing");
}

}  // namespace
}  // namespace pendula::lab

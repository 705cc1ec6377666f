// Wrapping a float angle to (-pi, pi]: the float nearest the angle less its whole turns,
// for every float up to the largest. The expected values are the angles reduced in
// 400-bit arithmetic and rounded to a float once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "lab/measures/wrap_angle.h"

namespace pendula::lab {
namespace {

constexpr float kNearestPi = 3.14159274f;  // the float nearest pi, just above it

TEST(WrapAngle, GivesTheNearestFloatOfTheAngleLessItsTurns) {
  struct Case {
    const char* what;
    float angle;
    float wrapped;
  } cases[] = {
      {"within (-pi, pi] already", -3.14159250f, -3.14159250f},
      {"zero", 0.0f, 0.0f},
      {"the float nearest pi", kNearestPi, -0x1.921fb4p+1f},
      {"minus the float nearest pi", -kNearestPi, 0x1.921fb4p+1f},
      {"100", 100.0f, -0x1.0fdaa2p-1f},
      {"-4", -4.0f, 0x1.243f6ap+1f},
      {"1e14", 1e14f, 0x1.5052dcp+0f},
      {"1e18", 1e18f, -0x1.bf6e14p-3f},
      {"1e21", 1e21f, 0x1.c2512ep-1f},
      {"-1e21", -1e21f, -0x1.c2512ep-1f},
      {"the largest float", std::numeric_limits<float>::max(), -0x1.191cfep-1f},
      // Within 5e-15 of halfway between two floats: extended precision rounds it wrong.
      {"179629.938", 0x1.5ed6f8p+17f, -0x1.830c0ep-5f},
      // The float closest to a whole number of turns: 6.5e-9 from one.
      {"3.09e29", 0x1.f37c8ap+97f, 0x1.bbdd52p-28f},
      // Just above -pi once wrapped: the float nearest is below -pi, the same angle a
      // turn up is the float nearest pi.
      {"9.42477798", 0x1.2d97c8p+3f, kNearestPi},
      {"-9.42477798", -0x1.2d97c8p+3f, kNearestPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float wrapped = wrapAngle(c.angle);
    EXPECT_EQ(wrapped, c.wrapped) << std::hexfloat << wrapped << " for " << c.angle;
  }
}

// Every float of a few binades from pi to the largest wraps into (-pi, pi] and an
// angle and its negative wrap alike.
TEST(WrapAngle, StaysWithinOneTurnAndIsOddAcrossTheFloatRange) {
  for (std::uint32_t bits = 0x40490fdb; bits < 0x7f800000; bits += 0x10001) {
    float angle;
    std::memcpy(&angle, &bits, sizeof angle);
    const float wrapped = wrapAngle(angle);
    ASSERT_GT(wrapped, -M_PI) << std::hexfloat << angle;
    ASSERT_LE(wrapped, kNearestPi) << std::hexfloat << angle;
    if (wrapped != kNearestPi) {
      ASSERT_EQ(wrapAngle(-angle), -wrapped) << std::hexfloat << angle;
    }
  }
  EXPECT_TRUE(std::isnan(wrapAngle(std::numeric_limits<float>::infinity())));
  EXPECT_TRUE(std::isnan(wrapAngle(std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
}  // namespace pendula::lab

// The bob position against the extended-precision formula it replaces, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "main/bob_position.h"
#include "services/runtime/number_forms.h"

namespace pendula {
namespace {

// The formula as the drawing computed it before: sincosl, then each coordinate.
BobPosition referencePosition(float angle, float rod) {
  using L = long double;
  L sine, cosine;
  ::sincosl(angle, &sine, &cosine);
  const float u = storeSingle(400 + L{rod} * sine);
  const float v = storeSingle(120 - L{rod} * cosine);
  return {u, v};
}

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

TEST(BobPosition, RandomAnglesAndRodsGiveTheExtendedPrecisionFloats) {
  std::mt19937 engine(12);
  std::uniform_real_distribution<float> small(-7, 7);
  std::uniform_real_distribution<float> large(-1e6f, 1e6f);
  std::uniform_real_distribution<float> rods(0, 400);
  int fallbacks = 0;
  for (int i = 0; i < 300000; ++i) {
    const float angle = i % 10 == 0 ? large(engine) : small(engine);
    const float rod = i % 7 == 0 ? std::ldexp(rods(engine), i % 60 - 30) : rods(engine);
    const BobPosition expected = referencePosition(angle, rod);
    const BobPosition actual = bobPosition(angle, rod, &fallbacks);
    ASSERT_EQ(bits(expected.u), bits(actual.u)) << angle << " " << rod;
    ASSERT_EQ(bits(expected.v), bits(actual.v)) << angle << " " << rod;
  }
  EXPECT_LT(fallbacks, 100);
}

TEST(BobPosition, ATieBetweenTwoFloatsTakesTheExtendedPath) {
  // 120 - 2^-18 lies halfway between the floats 120 - 2^-17 and 120.
  const float rod = std::ldexp(1.0f, -18);
  int fallbacks = 0;
  const BobPosition actual = bobPosition(0, rod, &fallbacks);
  const BobPosition expected = referencePosition(0, rod);
  EXPECT_EQ(bits(actual.v), bits(expected.v));
  EXPECT_EQ(bits(actual.u), bits(expected.u));
  EXPECT_EQ(fallbacks, 1);
}

// At the largest rod the coordinates reach the largest float, where the double
// result cannot be kept and the extended path decides.
TEST(BobPosition, TheLargestRodGivesTheExtendedPrecisionFloats) {
  const float rod = std::numeric_limits<float>::max();
  for (const float angle : {0.0f, 1.0f, 1.5707964f, 3.1415927f, -2.0f, 1e6f}) {
    int fallbacks = 0;
    const BobPosition expected = referencePosition(angle, rod);
    const BobPosition actual = bobPosition(angle, rod, &fallbacks);
    EXPECT_EQ(bits(expected.u), bits(actual.u)) << angle;
    EXPECT_EQ(bits(expected.v), bits(actual.v)) << angle;
  }
}

}  // namespace
}  // namespace pendula

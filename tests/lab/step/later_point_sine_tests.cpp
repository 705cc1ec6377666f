// The sines the batch step takes at a step's later points from the sine and cosine of
// its first angle: each within the error bound it reports, against the extended-precision
// sine of the same float, and the exact zero for a zero angle.
#include <gtest/gtest.h>
#include <sleef.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "lab/step/step_lanes.h"

namespace pendula {
namespace {

using D1 = lanes::Types<1>::D;
using F1 = lanes::Types<1>::F;

// SLEEF's scalar forms of the functions the AVX2 kernel calls, with the same bounds.
struct ScalarSineAndCosine {
  using D = D1;
  static constexpr bool kCosine = true;
  static D sin(D x) { return D{Sleef_sin_u35(x[0])}; }
  static void sincos(D x, D& sine, D& cosine) {
    const Sleef_double2 both = Sleef_sincos_u35(x[0]);
    sine = D{both.x};
    cosine = D{both.y};
  }
};

lanes::BoundedSine<1> laterSine(float first, float later) {
  lanes::AngleBase<1> base;
  base.angle = D1{first};
  ScalarSineAndCosine::sincos(base.angle, base.sine, base.cosine);
  return lanes::sineFrom<1, ScalarSineAndCosine>(base, F1{later});
}

// How far the sine lies from sinl of the same float, as a share of its bound: at most 1.
double shareOfBound(float first, float later) {
  const lanes::BoundedSine<1> sine = laterSine(first, later);
  const long double exact = sinl(static_cast<long double>(later));
  return static_cast<double>(fabsl(sine.value[0] - exact) / sine.error[0]);
}

TEST(LaterPointSine, StaysWithinItsBoundAtTheEdges) {
  const float pi = std::numbers::pi_v<float>;
  const std::vector<float> firsts = {0,   1e-30f, -3e-8f, 0.5f,   pi / 2, pi,
                                     -pi, -2.5f,  1e4f,   1.5e7f, 3e38f,  std::ldexp(1.0f, -140)};
  const std::vector<float> moves = {1e-38f,   1e-12f,  -1e-7f, 0.01f,
                                    -0.0625f, 0.1249f, 0.125f, -0.125f};
  for (const float first : firsts) {
    for (const float move : moves) {
      const float later = first + move;
      if (std::fabs(static_cast<double>(later) - first) > 0.125) continue;
      SCOPED_TRACE(::testing::Message() << first << " -> " << later);
      EXPECT_LE(shareOfBound(first, later), 1.0);
    }
  }
}

TEST(LaterPointSine, StaysWithinItsBoundForRandomAngles) {
  std::mt19937_64 engine(0x51e5);
  std::uniform_real_distribution<float> exponent(-40, 25);
  std::uniform_real_distribution<float> move(-0.125f, 0.125f);
  double largest = 0;
  for (int i = 0; i < 1000000; ++i) {
    const float magnitude = std::exp2(exponent(engine));
    const float first = i % 2 == 0 ? magnitude : -magnitude;
    const float later = first + move(engine) * (i % 3 == 0 ? 1e-4f : 1.0f);
    if (std::fabs(static_cast<double>(later) - first) > 0.125) continue;
    const double share = shareOfBound(first, later);
    ASSERT_LE(share, 1.0) << first << " -> " << later;
    largest = std::max(largest, share);
  }
  // The bound is a bound, not a guess many times too large: somewhere it comes close.
  EXPECT_GT(largest, 1e-3);
}

TEST(LaterPointSine, AZeroAngleHasTheExactZeroAsItsSine) {
  for (const float first : {0.0f, -0.0f, 1e-3f, -0.1f}) {
    for (const float zero : {0.0f, -0.0f}) {
      const lanes::BoundedSine<1> sine = laterSine(first, zero);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(sine.value[0]),
                std::bit_cast<std::uint64_t>(static_cast<double>(zero)));
      EXPECT_EQ(sine.error[0], 0.0);
    }
  }
}

}  // namespace
}  // namespace pendula

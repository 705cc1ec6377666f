// The panel's counts per cell: the velocity range doubles to hold every point and never
// shrinks, the doubled range's counts are those of binning at it directly, the storage
// does not grow with the points, and the shading follows the log of the counts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "platform/panel/density_area.h"

namespace pendula::testing {
namespace {

std::uint64_t total(const DensityArea& area, Pendulum which) {
  std::uint64_t sum = 0;
  for (int row = 0; row < DensityArea::kRows; ++row) {
    for (int column = 0; column < DensityArea::kColumns; ++column) {
      sum += area.count(which, column, row);
    }
  }
  return sum;
}

TEST(DensityArea, RangeGrowsByDoublingToHoldThePointsAndStays) {
  struct Case {
    const char* name;
    std::vector<float> velocities;
    int exponent;  // of the range afterwards
  } cases[] = {
      {"Empty", {}, -2},
      {"Small", {0.1f, -0.2f}, -2},
      {"ExactlyTheTopFits", {0.25f}, -2},
      {"TheBottomEdgeDoesNot", {-0.25f}, -1},
      {"SevenNeedsEight", {7.0f}, 3},
      {"OneFarPointAndSmallOnesAfter", {-100.0f, 0.5f, 0.01f}, 7},
      {"AFastRunsTail", {1.0f, 3.0f, 20000.0f}, 15},
      {"BeyondTheLastRangeOnItsEdge", {std::numeric_limits<float>::max()}, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DensityArea area;
    for (float v : c.velocities) area.add(Pendulum::Right, 1.0f, v);
    EXPECT_EQ(area.rangeExponent(), c.exponent);
    EXPECT_EQ(area.velocityRange(), std::ldexp(1.0, c.exponent));
    EXPECT_EQ(total(area, Pendulum::Right), c.velocities.size()) << "every point is counted";
    EXPECT_EQ(total(area, Pendulum::Left), 0u);
  }
}

// Points that fall inside the range are never on its edge rows: the section cloud that
// a fixed range of 5 clipped at its top and bottom shows its true extent.
TEST(DensityArea, PointsInsideTheRangeStayOffItsEdges) {
  DensityArea area;
  for (float v : {6.0f, -6.0f, 7.5f, -7.9f}) area.add(Pendulum::Left, 0.0f, v);
  EXPECT_EQ(area.velocityRange(), 8.0);
  EXPECT_EQ(area.rowOf(7.5f), static_cast<int>((8.0 - 7.5) / 16 * DensityArea::kRows));
  EXPECT_GT(area.rowOf(7.5f), 0);
  EXPECT_LT(area.rowOf(-7.9f), DensityArea::kRows - 1);
  EXPECT_LT(area.rowOf(6.0f), area.rowOf(0.0f));
  EXPECT_GT(area.rowOf(-6.0f), area.rowOf(0.0f));
}

// Whatever order the points come in, the counts are the same: merging rows when the
// range doubles gives what binning at the final range gives.
TEST(DensityArea, DoublingMergesRowsAsBinningAtTheNewRangeWould) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> angle(-3.14f, 3.14f), velocity(-30.0f, 30.0f);
  std::vector<std::pair<float, float>> points(20000);
  for (auto& p : points) p = {angle(random), velocity(random)};
  // The largest velocity first: this area has its final range from the first point.
  std::vector<std::pair<float, float>> widest = points;
  std::sort(widest.begin(), widest.end(),
            [](const auto& a, const auto& b) { return std::abs(a.second) > std::abs(b.second); });
  // The smallest first: this one doubles its range again and again.
  std::vector<std::pair<float, float>> narrowest(widest.rbegin(), widest.rend());

  DensityArea direct, grown;
  for (const auto& [a, v] : widest) direct.add(Pendulum::Right, a, v);
  for (const auto& [a, v] : narrowest) grown.add(Pendulum::Right, a, v);
  ASSERT_EQ(direct.rangeExponent(), 5);
  ASSERT_EQ(grown.rangeExponent(), 5);
  EXPECT_EQ(grown.most(), direct.most());
  int differing = 0;
  for (int row = 0; row < DensityArea::kRows; ++row) {
    for (int column = 0; column < DensityArea::kColumns; ++column) {
      differing +=
          grown.count(Pendulum::Right, column, row) != direct.count(Pendulum::Right, column, row);
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(DensityArea, AnglesWrapAndPointsThatAreNotFiniteAreNotCounted) {
  DensityArea area;
  const float pi = static_cast<float>(M_PI);
  area.add(Pendulum::Right, 0.5f + 4 * pi, 0.0f);
  EXPECT_EQ(area.count(Pendulum::Right, area.columnOf(0.5f), area.rowOf(0.0f)), 1u);
  area.add(Pendulum::Right, std::numeric_limits<float>::quiet_NaN(), 0.0f);
  area.add(Pendulum::Right, 0.0f, std::numeric_limits<float>::infinity());
  EXPECT_EQ(area.points(), 1u);
  EXPECT_EQ(area.rangeExponent(), DensityArea::kFirstRangeExponent);
  EXPECT_EQ(area.columnOf(pi), DensityArea::kColumns - 1);
  EXPECT_EQ(area.columnOf(wrappedAngle(-pi)), DensityArea::kColumns - 1) << "-pi is pi";
  EXPECT_EQ(area.columnOf(0.0f), DensityArea::kColumns / 2);
}

TEST(DensityArea, ClearGoesBackToTheFirstRangeAndNoCounts) {
  DensityArea area;
  area.add(Pendulum::Left, 1.0f, 50.0f);
  const std::uint64_t version = area.version();
  area.clear();
  EXPECT_EQ(area.rangeExponent(), DensityArea::kFirstRangeExponent);
  EXPECT_EQ(area.most(), 0u);
  EXPECT_EQ(total(area, Pendulum::Left), 0u);
  EXPECT_NE(area.version(), version);
}

TEST(DensityArea, StorageStaysTheSameForAMillionPoints) {
  DensityArea area;
  const std::size_t empty = area.storageBytes();
  std::mt19937 random(3);
  std::normal_distribution<float> angle(0.0f, 1.0f), velocity(0.0f, 40.0f);
  for (int i = 0; i < 1000000; ++i) {
    area.add(i % 2 ? Pendulum::Left : Pendulum::Right, angle(random), velocity(random));
  }
  EXPECT_EQ(area.points(), 1000000u);
  EXPECT_EQ(area.storageBytes(), empty);
  EXPECT_LT(area.storageBytes(), 400u * 1024);
}

TEST(DensityShading, RisesWithTheLogOfTheCount) {
  EXPECT_EQ(densityStrength(0, 100), 0.0f);
  EXPECT_EQ(densityStrength(1, 1), 1.0f) << "a lone point among lone points is full";
  EXPECT_FLOAT_EQ(densityStrength(1, 10000), 0.4f);
  EXPECT_FLOAT_EQ(densityStrength(100, 10000), 0.7f) << "half way on the log scale";
  EXPECT_FLOAT_EQ(densityStrength(10000, 10000), 1.0f);
  EXPECT_FLOAT_EQ(densityStrength(100000, 10000000), 0.4f + 0.6f * 5 / 7);
  float previous = 0;
  for (std::uint32_t count = 1; count <= 5000; count += 7) {
    const float strength = densityStrength(count, 5000);
    EXPECT_GT(strength, previous) << count;
    previous = strength;
  }
}

TEST(DensityShading, VelocityLabelsAreShortAndExact) {
  struct Case {
    int exponent;
    bool negative;
    const char* label;
  } cases[] = {{-2, false, "0.25"}, {-2, true, "-0.25"}, {-1, false, "0.5"},  {0, true, "-1"},
               {4, false, "16"},    {13, true, "-8192"}, {14, false, "2^14"}, {99, true, "-2^99"}};
  for (const Case& c : cases) {
    EXPECT_EQ(velocityLabel(c.exponent, c.negative), c.label);
    EXPECT_LE(velocityLabel(c.exponent, c.negative).size(), 5u);
  }
}

}  // namespace
}  // namespace pendula::testing

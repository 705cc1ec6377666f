// The period of synthetic section sequences.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "lab/measures/period.h"

namespace pendula::lab {
namespace {

constexpr double kTolerance = 1e-4;

// `length` points repeating a cycle of `cycle` distinct points, each component shifted
// by `noise` times an alternating sign.
std::vector<SectionPoint> cycleOf(int cycle, int length, float noise = 0) {
  std::vector<SectionPoint> points;
  for (int i = 0; i < length; ++i) {
    const float phase = static_cast<float>(i % cycle);
    const float wobble = (i % 2 == 0 ? noise : -noise);
    points.push_back(
        {0.1f * phase + wobble, 1.0f - 0.05f * phase + wobble, -0.2f * phase, 0.3f + wobble});
  }
  return points;
}

TEST(SectionPeriod, FindsTheSmallestPeriod) {
  struct Case {
    int cycle, length;
    float noise;
    int expected;
  };
  const Case cases[] = {
      {1, 10, 0, 1},       // a fixed point
      {2, 10, 0, 2},       // not reported as 4 or 6
      {3, 9, 0, 3},        //
      {4, 8, 0, 4},        // two full cycles are enough
      {4, 7, 0, 0},        // less than two cycles: not proven
      {32, 64, 0, 32},     // the longest period looked for
      {33, 100, 0, 0},     // longer than that: none
      {1, 1, 0, 0},        // one point proves nothing
      {5, 40, 4e-5f, 5},   // noise within the tolerance
      {5, 40, 1e-4f, 10},  // differences of 2e-4 exceed it: the wobble's period
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sectionPeriod(cycleOf(c.cycle, c.length, c.noise), kTolerance), c.expected)
        << c.cycle << " x " << c.length << " noise " << c.noise;
  }
  EXPECT_EQ(sectionPeriod({}, kTolerance), 0);
}

TEST(SectionPeriod, AnglesMatchAcrossTheWrap) {
  const float justBelow = static_cast<float>(std::numbers::pi - 2e-5);
  const float justAbove = static_cast<float>(-std::numbers::pi + 2e-5);
  std::vector<SectionPoint> points;
  for (int i = 0; i < 6; ++i) {
    const float angle = i % 2 == 0 ? justBelow : justAbove;
    points.push_back({angle, 2.0f, -angle, 0.0f});
  }
  EXPECT_EQ(sectionPeriod(points, kTolerance), 1);
  // Velocities do not wrap.
  points[3].rightVelocity = 2.0f + static_cast<float>(2 * std::numbers::pi);
  EXPECT_EQ(sectionPeriod(points, kTolerance), 0);
}

TEST(SectionPeriod, EveryComponentCounts) {
  for (int component = 0; component < 4; ++component) {
    std::vector<SectionPoint> points = cycleOf(2, 12);
    double* values[4] = {&points[7].rightAngle, &points[7].rightVelocity, &points[7].leftAngle,
                         &points[7].leftVelocity};
    *values[component] += 0.01f;
    EXPECT_EQ(sectionPeriod(points, kTolerance), 0) << component;
  }
}

}  // namespace
}  // namespace pendula::lab

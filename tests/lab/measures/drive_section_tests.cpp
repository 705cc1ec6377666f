// The drive-section finder: one crossing for each drive period a step spans, and a
// bounded search however fast the drive turns.
#include <gtest/gtest.h>

#include <vector>

#include "lab/measures/drive_section.h"
#include "lab/sweep/run/sweep_step.h"

namespace pendula::lab {
namespace {

TEST(DriveSection, FindsOneCrossingPerPeriodAndStopsLookingAtTheBound) {
  struct Case {
    float frequency;
    float before, now;      // the times of the two steps
    std::size_t crossings;  // of phase 0
  } cases[] = {
      {1.0f, 6.27f, 6.29f, 1},  // 2 pi lies between
      {1.0f, 6.20f, 6.22f, 0},
      {100.0f, 0.0f, 0.5f, 7},        // 50 / 2 pi = 7.96 periods from phase 0 on
      {1e30f, 1000.0f, 1000.02f, 0},  // phases beyond 2^64: no whole k between them
      {12000.0f, 0.0f, 1.0f, 1002},   // more than the bound: the search stops
  };
  const RunStart run = startRun(SweepInputs{});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    PendulumParams params = run.params;
    params.driveFrequency = c.frequency;
    SimState before = run.state, now = run.state;
    before.time = c.before;
    now.time = c.now;
    std::vector<SectionCrossing> points;
    appendSectionPoints(params, 0, 1, before, now, points);
    EXPECT_LE(points.size(), static_cast<std::size_t>(kMaxCrossingsPerStep) + 2);
    EXPECT_EQ(points.size(), c.crossings);
  }
  EXPECT_FALSE(driveTooFastForSection(1000.0f, 6.0f));
  EXPECT_TRUE(driveTooFastForSection(1000.0f, 6.3f));
}

}  // namespace
}  // namespace pendula::lab

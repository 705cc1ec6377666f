// The text of a sweep's progress line: points, the rate in steps (or points) per second
// and the time left.
#include <gtest/gtest.h>

#include "lab/sweep/sweep_progress.h"

namespace pendula::lab {
namespace {

TEST(SweepProgress, TextNamesPointsRateAndTimeLeft) {
  struct Case {
    std::int64_t done, total, already, stepsPerPoint;
    double elapsed;
    const char* text;
  } cases[] = {
      {0, 10000, 0, 22000, 0.0, "sweep: 0 / 10000 points"},
      {1200, 10000, 0, 22000, 2.0, "sweep: 1200 / 10000 points, 13.2 M steps/s, 0:15 left"},
      {500, 1000000, 0, 8000, 10.0, "sweep: 500 / 1000000 points, 400 k steps/s, 5:33:10 left"},
      {30, 40, 0, 0, 3.0, "sweep: 30 / 40 points, 10 points/s, 0:01 left"},
      // Resumed at point 5000: the rate counts the 1000 points of this run.
      {6000, 10000, 5000, 100, 1.0, "sweep: 6000 / 10000 points, 100 k steps/s, 0:04 left"},
      {4000, 4000, 0, 100, 1.0, "sweep: 4000 / 4000 points, 400 k steps/s, 0:00 left"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sweepProgressText(c.done, c.total, c.already, c.stepsPerPoint, c.elapsed), c.text);
  }
}

}  // namespace
}  // namespace pendula::lab

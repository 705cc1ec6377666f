// Batch runs given up by their caller, as the explorer gives up a replaced view's cells:
// they end at the first look after the check says so, and a check that never does
// changes no bit of the results.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lab/explore/explore_view.h"
#include "lab/sweep/run/point_result_bytes.h"
#include "lab/sweep/run/sweep_runner.h"

namespace pendula::lab {
namespace {

struct AbandonCase {
  const char* name;
  const char* model;
  const char* measure;
};

class AbandonedRunsTest : public ::testing::TestWithParam<AbandonCase> {};

ExploreView longView(const AbandonCase& c) {
  SweepOptions options;
  options.model = c.model;
  options.vary = {"drive-amplitude=0.2:1.4", "drive-frequency=0.5:1.2"};
  options.ignore = "5000";
  options.store = "20000";
  options.measures = {c.measure};
  return firstView(options, 4, 4);
}

std::vector<std::byte> bytesOf(std::span<const PointResult> results) {
  std::vector<std::byte> bytes;
  appendResultBytes(results, bytes);
  return bytes;
}

TEST_P(AbandonedRunsTest, RunsEndAtTheFirstLookAfterTheyAreGivenUp) {
  const ExploreView view = longView(GetParam());
  const std::vector<std::int64_t> cells = {0, 5, 10, 15, 3, 12, 7, 9};
  // Given up on the third look, in the transient, and on the tenth, in the measured steps.
  for (const int giveUpAt : {3, 10}) {
    int looks = 0;
    EXPECT_THROW(measureGridPoints(view.settings, cells, [&] { return ++looks >= giveUpAt; }),
                 RunsAbandoned);
    EXPECT_EQ(looks, giveUpAt);
  }
}

TEST_P(AbandonedRunsTest, ACheckThatNeverGivesUpChangesNoBit) {
  const ExploreView view = longView(GetParam());
  const std::vector<std::int64_t> cells = {15, 0, 6, 9};
  int looks = 0;
  const std::vector<PointResult> watched =
      measureGridPoints(view.settings, cells, [&] { return ++looks < 0; });
  EXPECT_GT(looks, 20);  // every thousand steps or so of the 25000
  EXPECT_EQ(bytesOf(watched), bytesOf(measureGridPoints(view.settings, cells)));
}

INSTANTIATE_TEST_SUITE_P(Models, AbandonedRunsTest,
                         ::testing::Values(AbandonCase{"ode", "ode", "lyapunov"},
                                           AbandonCase{"program", "program", "period"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendula::lab

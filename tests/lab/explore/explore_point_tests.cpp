// A clicked cell's own run: its result is the map's to the bit, its section points lie
// on the drive's section, and its states are the last measured ones, in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>
#include <string>

#include "lab/explore/explore_point.h"
#include "lab/explore/explore_session.h"
#include "lab/sweep/run/point_result_bytes.h"
#include "lab/sweep/run/sweep_runner.h"

namespace pendula::lab {
namespace {

std::vector<std::byte> bytesOf(const PointResult& result) {
  std::vector<std::byte> bytes;
  appendResultBytes(std::span(&result, 1), bytes);
  return bytes;
}

struct PointCase {
  const char* name;
  const char* model;
  const char* measure;
  const char* store;
  std::size_t states;
};

class ExplorePointTest : public ::testing::TestWithParam<PointCase> {};

TEST_P(ExplorePointTest, ACellsRunIsTheMapsCell) {
  const PointCase& c = GetParam();
  SweepOptions options;
  options.model = c.model;
  options.vary = {"drive-amplitude=0.2:1.4", "drive-frequency=0.5:1.2"};
  options.ignore = "200";
  options.store = c.store;
  options.measures = {c.measure};
  const ExploreView view = firstView(options, 7, 5);
  ExploreSession session(2);
  session.show(view);
  session.waitUntilFinished();
  const ExploreSnapshot map = session.snapshot();
  const std::int64_t store = view.settings.store;
  const double h = view.settings.base[SweepValue::StepSize];
  for (const std::int64_t cell :
       {exploreCell(view, 0, 0), exploreCell(view, 3, 2), exploreCell(view, 6, 4)}) {
    const ExplorePoint point = runExplorePoint(view, cell, c.states);
    EXPECT_EQ(point.cell, cell);
    EXPECT_EQ(bytesOf(point.result), bytesOf(map.results[static_cast<std::size_t>(cell)]));
    EXPECT_EQ(point.inputs[SweepValue::DriveAmplitude],
              view.settings.grid.inputsAt(view.settings.base, cell)[SweepValue::DriveAmplitude]);
    // The last states of the measured steps, one step apart, ending at the last step.
    const std::size_t kept = std::min<std::size_t>(c.states, static_cast<std::size_t>(store));
    ASSERT_EQ(point.trajectory.size(), kept);
    // (The program model's float clock drifts from n h by a few thousandths here.)
    EXPECT_NEAR(point.trajectory.back().time, static_cast<double>(200 + store) * h, 1e-2);
    for (std::size_t i = 1; i < kept; ++i) {
      EXPECT_NEAR(point.trajectory[i].time - point.trajectory[i - 1].time, h, 1e-4);
    }
    for (const ExploreState& s : point.trajectory) {
      ASSERT_LE(std::abs(s.rightAngle), M_PI + 1e-6);
      ASSERT_LE(std::abs(s.leftAngle), M_PI + 1e-6);
    }
    // The section: one point a drive period of the measured steps, give or take one.
    const double omega = point.inputs[SweepValue::DriveFrequency];
    const double periods = static_cast<double>(store) * h * omega / (2 * M_PI);
    EXPECT_NEAR(static_cast<double>(point.sections.size()), periods, 1.5);
    for (const SectionRow& row : point.sections) {
      // Counted from the run's start in the ode model, from the measured steps' in the
      // program model's (as the sweep's files count them).
      ASSERT_GT(row.step, 0);
      ASSERT_LE(row.step, 200 + store);
    }
  }
  EXPECT_THROW(runExplorePoint(view, 35), std::out_of_range);
  EXPECT_THROW(runExplorePoint(view, -1), std::out_of_range);
}

INSTANTIATE_TEST_SUITE_P(
    Models, ExplorePointTest,
    ::testing::Values(PointCase{"ode_all_states", "ode", "lyapunov", "3000", 20000},
                      PointCase{"ode_last_states", "ode", "period", "3000", 500},
                      PointCase{"program_last_states", "program", "range", "3000", 700}),
    [](const auto& info) { return std::string(info.param.name); });

class ExploreOverflowTest : public ::testing::TestWithParam<const char*> {};

// Steps of 6 and more leave the number range within the run: those cells overflow on the
// map as in the sweep, and their runs' states end where the run does.
TEST_P(ExploreOverflowTest, OverflowedCellsAreTheSweepsAndTheirStatesEndEarly) {
  SweepOptions options;
  options.model = GetParam();
  options.vary = {"step-size=0.02:8", "drive-amplitude=0:1.5"};
  options.store = "2000";
  options.measures = {"range"};
  const ExploreView view = firstView(options, 5, 3);
  ExploreSession session(2);
  session.show(view);
  session.waitUntilFinished();
  const ExploreSnapshot map = session.snapshot();
  std::vector<PointResult> swept(15);
  runSweep(view.settings, [&](std::int64_t first, std::span<const PointResult> block) {
    std::copy(block.begin(), block.end(), swept.begin() + first);
  });
  int overflowed = 0;
  for (std::int64_t cell = 0; cell < 15; ++cell) {
    const auto at = static_cast<std::size_t>(cell);
    EXPECT_EQ(bytesOf(map.results[at]), bytesOf(swept[at])) << "cell " << cell;
    const ExplorePoint point = runExplorePoint(view, cell);
    EXPECT_EQ(bytesOf(point.result), bytesOf(swept[at])) << "cell " << cell;
    if (point.result.overflowed) {
      ++overflowed;
      EXPECT_LT(point.trajectory.size(), 2000u) << "cell " << cell;
    } else {
      EXPECT_EQ(point.trajectory.size(), 2000u) << "cell " << cell;
    }
  }
  EXPECT_EQ(overflowed, 6);  // the steps of 6.005 and 8, every amplitude
}

INSTANTIATE_TEST_SUITE_P(Models, ExploreOverflowTest, ::testing::Values("ode", "program"));

}  // namespace
}  // namespace pendula::lab

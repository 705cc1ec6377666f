// The explorer's views from the user's gestures: a dragged rectangle's corner cells, the
// wheel's zoom about the cursor, the history behind Backspace and Home, the step keys,
// and the save names that never replace a file.
#include <gtest/gtest.h>

#include "lab/sweep/run/sweep_values.h"
#include "platform/explore/explore_history.h"
#include "platform/explore/explore_point_panel.h"
#include "platform/explore/explore_texts.h"
#include "test_support.h"

namespace pendula {
namespace {

lab::ExploreView firstOf(std::int64_t columns, std::int64_t rows) {
  lab::SweepOptions options;
  options.model = "ode";
  options.vary = {"drive-amplitude=0:1.5", "drive-frequency=0.3:1.5"};
  options.measures = {"lyapunov"};
  options.store = "100";
  return lab::firstView(options, columns, rows);
}

const lab::GridAxis& across(const lab::ExploreView& view) { return view.settings.grid.axes[0]; }
const lab::GridAxis& up(const lab::ExploreView& view) { return view.settings.grid.axes[1]; }

TEST(ExploreGestures, RectangleTakesTheValuesOfItsCornerCellsWhicheverWayItIsDragged) {
  const lab::ExploreView first = firstOf(101, 61);
  for (const auto& [a, b] :
       {std::pair{MapCell{20, 10}, MapCell{60, 40}}, std::pair{MapCell{60, 40}, MapCell{20, 10}},
        std::pair{MapCell{20, 40}, MapCell{60, 10}}}) {
    const lab::ExploreView zoomed = viewOfCells(first, a, b);
    EXPECT_DOUBLE_EQ(valueAt(across(zoomed), 0), 20 * 1.5 / 100);
    EXPECT_DOUBLE_EQ(valueAt(across(zoomed), across(zoomed).count - 1), 60 * 1.5 / 100);
    EXPECT_DOUBLE_EQ(valueAt(up(zoomed), 0), 0.3 + 10 * 1.2 / 60);
    EXPECT_DOUBLE_EQ(valueAt(up(zoomed), up(zoomed).count - 1), 0.3 + 40 * 1.2 / 60);
    // The same grid of cells: every pixel of the map keeps its own point.
    EXPECT_EQ(across(zoomed).count, 101);
    EXPECT_EQ(up(zoomed).count, 61);
  }
  // A line is no rectangle.
  EXPECT_THROW(viewOfCells(first, {20, 10}, {20, 40}), lab::SweepUsageError);
  EXPECT_THROW(viewOfCells(first, {20, 10}, {60, 10}), lab::SweepUsageError);
}

TEST(ExploreGestures, WheelZoomsAboutTheCursorsValues) {
  const lab::ExploreView first = firstOf(101, 61);
  const MapCell cursor{30, 45};
  const lab::ExploreView in = viewScaledAbout(first, cursor, 0.5);
  EXPECT_DOUBLE_EQ(valueAt(across(in), 0), 0.45 - 0.45 * 0.5);
  EXPECT_DOUBLE_EQ(valueAt(across(in), 100), 0.45 + (1.5 - 0.45) * 0.5);
  EXPECT_DOUBLE_EQ(valueAt(up(in), 0), 1.2 - 0.9 * 0.5);
  EXPECT_DOUBLE_EQ(valueAt(up(in), 60), 1.2 + 0.3 * 0.5);
  // Out again about the same cell, which shows the same values, gives the first ranges.
  const lab::ExploreView out = viewScaledAbout(in, cursor, 2.0);
  EXPECT_NEAR(valueAt(across(out), 0), 0, 1e-12);
  EXPECT_NEAR(valueAt(across(out), 100), 1.5, 1e-12);
  EXPECT_NEAR(valueAt(up(out), 0), 0.3, 1e-12);
  EXPECT_NEAR(valueAt(up(out), 60), 1.5, 1e-12);
  // Out beyond a value's range stops at its end: no negative amplitude.
  const lab::ExploreView wider = viewScaledAbout(first, {50, 30}, 2.0);
  EXPECT_EQ(valueAt(across(wider), 0), 0);
  EXPECT_DOUBLE_EQ(valueAt(across(wider), 100), 0.75 + 0.75 * 2);
  EXPECT_EQ(valueAt(up(wider), 0), 0);
  EXPECT_DOUBLE_EQ(valueAt(up(wider), 60), 0.9 + 0.6 * 2);
}

TEST(ExploreGestures, HistoryGoesBackOneViewAndHomeToTheFirst) {
  const lab::ExploreView first = firstOf(41, 31);
  ViewHistory history(first);
  EXPECT_FALSE(history.back());
  const lab::ExploreView second = viewOfCells(first, {5, 5}, {30, 20});
  const lab::ExploreView third = viewOfCells(second, {5, 5}, {30, 20});
  history.go(second);
  history.go(third);
  EXPECT_EQ(history.current().options.vary, third.options.vary);
  ASSERT_TRUE(history.back());
  EXPECT_EQ(history.current().options.vary, second.options.vary);
  history.go(third);
  history.home();
  EXPECT_EQ(history.depth(), 1u);
  EXPECT_EQ(history.current().options.vary, first.options.vary);
}

TEST(ExploreGestures, StepKeysHalveAndDoubleWithinTheirBounds) {
  struct Case {
    std::int64_t steps, halved, doubled;
  };
  for (const Case& c : {Case{2000, 1000, 4000}, Case{1, 1, 2}, Case{0, 0, 1000},
                        Case{lab::kMaxSteps, lab::kMaxSteps / 2, lab::kMaxSteps}}) {
    EXPECT_EQ(halvedSteps(c.steps, c.steps == 0 ? 0 : 1), c.halved) << c.steps;
    EXPECT_EQ(doubledSteps(c.steps), c.doubled) << c.steps;
  }
}

TEST(ExploreSaveNames, TakeTheFirstNumberNoneOfWhoseFilesExists) {
  const testing::TempDir dir;
  EXPECT_EQ(freeSaveNames(dir.path()).picture, (dir.path() / "explore-1.png").string());
  // Any one of the three files takes its number.
  testing::writeFile(dir.path() / "explore-1.json", "{}");
  testing::writeFile(dir.path() / "explore-2.csv", "");
  const SaveNames names = freeSaveNames(dir.path());
  EXPECT_EQ(names.picture, (dir.path() / "explore-3.png").string());
  EXPECT_EQ(names.table, (dir.path() / "explore-3.csv").string());
  EXPECT_EQ(names.record, (dir.path() / "explore-3.json").string());
}

TEST(ExplorePointPanel, ReportsTurnOnAcrossTheWrapOfTheAngles) {
  // A rotating right pendulum passes pi upwards, a left one -pi downwards.
  lab::ExplorePoint point;
  for (const double a : {2.9, 3.1, -3.1, -2.9, -2.7}) {
    point.trajectory.push_back({0, a, 10, -a, -10});
  }
  const std::vector<PassReport> reports = reportsOf(point);
  ASSERT_EQ(reports.size(), 5u);
  constexpr double kTurn = 6.283185307179586;
  const double right[] = {2.9, 3.1, kTurn - 3.1, kTurn - 2.9, kTurn - 2.7};
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_NEAR(reports[i].rightAngle, right[i], 1e-5) << i;
    EXPECT_NEAR(reports[i].leftAngle, -right[i], 1e-5) << i;
  }
}

}  // namespace
}  // namespace pendula

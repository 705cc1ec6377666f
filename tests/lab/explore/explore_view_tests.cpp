// The explorer's views: the first view's grid from two ranges and a cell count, the
// zoomed view of a rectangle, another measure or other steps; and what is refused, with
// sweep's checks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lab/explore/explore_view.h"

namespace pendula::lab {
namespace {

// Builds views with firstView, derives others from them with zoomedView, withMeasure and
// withSteps, and checks both halves of the result. A view holds the options as text, which a save
// turns into a command line, and the settings parsed from them, which the runs use; a change has
// to reach both. The options here are valid and name no measure, so a test can spoil one thing at
// a time. Refusals arrive as SweepUsageError.
SweepOptions exploreOptions(const std::string& model = "ode") {
  SweepOptions options;
  options.model = model;
  options.vary = {"drive-amplitude=0:1.5", "drive-frequency=0.3:1.5"};
  options.values[static_cast<int>(SweepValue::RightFriction)] = ".5";
  options.store = "2000";
  return options;
}

TEST(ExploreView, TheFirstViewIsATwoValueSweepOfTheCells) {
  const ExploreView view = firstView(exploreOptions(), 64, 48);
  // The cell counts are appended to the ranges given: the columns to the first value, the rows to
  // the second.
  const std::vector<std::string> vary = {"drive-amplitude=0:1.5:64", "drive-frequency=0.3:1.5:48"};
  EXPECT_EQ(view.options.vary, vary);
  // The options named no measure, so lyapunov is what a view gets by default.
  EXPECT_EQ(view.options.measures, std::vector<std::string>{"lyapunov"});
  EXPECT_TRUE(view.options.output.empty());
  ASSERT_EQ(view.settings.grid.axes.size(), 2u);
  EXPECT_EQ(view.settings.grid.axes[0].value, SweepValue::DriveAmplitude);
  EXPECT_EQ(view.settings.grid.axes[0].count, 64);
  EXPECT_EQ(view.settings.grid.axes[1].count, 48);
  // Both ends belong to the range: with 48 rows, index 47 is the last and must hit 1.5 exactly.
  EXPECT_EQ(view.settings.grid.axes[1].at(47), 1.5);
  EXPECT_EQ(view.settings.model, LabModel::Ode);
  EXPECT_TRUE(view.settings.measures.lyapunov);
  EXPECT_FALSE(view.settings.measures.period);
  EXPECT_EQ(view.settings.base[SweepValue::RightFriction], 0.5);
  EXPECT_EQ(view.settings.store, 2000);
}

// The change works on options that would be accepted, so each case has a single cause. The columns
// are passed separately because the cell count isn't part of the options.
struct RefusedCase {
  const char* name;
  void (*change)(SweepOptions& options, std::int64_t& columns);
  const char* words;  // in the one line
};

class ExploreViewRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ExploreViewRefusedTest, TheFirstViewRefusesWithOneLine) {
  SweepOptions options = exploreOptions();
  std::int64_t columns = 32;
  GetParam().change(options, columns);
  try {
    firstView(options, columns, 24);
    // Reached only when nothing was thrown. An exception of another type isn't caught below and
    // fails the test as well.
    FAIL() << "accepted";
  } catch (const SweepUsageError& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().words), std::string::npos) << error.what();
  }
}

// The cases above the inner comment are the explorer's own limits: two ranges without counts, one
// measure it can map, no follow and at least two cells each way. "lyapunov,period" is a single
// entry of the list, so counting entries isn't enough to find two measures.
INSTANTIATE_TEST_SUITE_P(
    Options, ExploreViewRefusedTest,
    ::testing::Values(
        RefusedCase{"one_vary", [](SweepOptions& o, std::int64_t&) { o.vary.pop_back(); }, "twice"},
        RefusedCase{"three_vary",
                    [](SweepOptions& o, std::int64_t&) { o.vary.push_back("coupling=0:1"); },
                    "twice"},
        RefusedCase{"a_count",
                    [](SweepOptions& o, std::int64_t&) { o.vary[0] = "drive-amplitude=0:1:10"; },
                    "without a count"},
        RefusedCase{"a_list",
                    [](SweepOptions& o, std::int64_t&) { o.vary[1] = "coupling=0.1,0.2"; },
                    "NAME=FROM:TO"},
        RefusedCase{"section_measure",
                    [](SweepOptions& o, std::int64_t&) { o.measures = {"section"}; },
                    "lyapunov, period or range"},
        RefusedCase{"spectrum_measure",
                    [](SweepOptions& o, std::int64_t&) { o.measures = {"spectrum"}; },
                    "not \"spectrum\""},
        RefusedCase{"two_measures",
                    [](SweepOptions& o, std::int64_t&) { o.measures = {"lyapunov,period"}; },
                    "one measure"},
        RefusedCase{"follow", [](SweepOptions& o, std::int64_t&) { o.follow = "up"; }, "--follow"},
        RefusedCase{"one_column", [](SweepOptions&, std::int64_t& c) { c = 1; }, "2 x 2"},
        // Sweep's own checks, with sweep's words.
        RefusedCase{"same_value_twice",
                    [](SweepOptions& o, std::int64_t&) { o.vary[1] = "drive-amplitude=1:2"; },
                    "given twice"},
        RefusedCase{"out_of_range",
                    [](SweepOptions& o, std::int64_t&) { o.vary[0] = "right-friction=0:3"; },
                    "from 0 to 1"},
        RefusedCase{"bad_store", [](SweepOptions& o, std::int64_t&) { o.store = "lots"; },
                    "--store"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first two numbers are the edges along the columns' value, the last two those along the
// rows'. The count stays at 40 x 30, so a smaller rectangle is sampled more finely.
TEST(ExploreView, AZoomTakesTheRectangleWithTheSameCells) {
  const ExploreView view = firstView(exploreOptions(), 40, 30);
  // Dragged from the top right to the bottom left: the ranges still rise.
  const ExploreView zoomed = zoomedView(view, 0.9, 0.25, 1.1, 0.7);
  const std::vector<std::string> vary = {"drive-amplitude=0.25:0.9:40",
                                         "drive-frequency=0.7:1.1:30"};
  EXPECT_EQ(zoomed.options.vary, vary);
  EXPECT_EQ(zoomed.settings.grid.axes[0].at(0), 0.25);
  EXPECT_EQ(zoomed.settings.grid.axes[0].at(39), 0.9);
  EXPECT_EQ(zoomed.options.measures, view.options.measures);
  EXPECT_EQ(zoomed.options.values, view.options.values);
  EXPECT_EQ(zoomed.settings.store, view.settings.store);
}

TEST(ExploreView, AZoomKeepsEveryBitOfTheCornersAndTheAxisDirection) {
  SweepOptions options = exploreOptions();
  options.vary[0] = "drive-amplitude=1.5:0";  // falling across the map
  const ExploreView view = firstView(options, 20, 20);
  // This is not the double nearest to 0.3. Were the corner written as "0.3" in the range's text
  // and read back, the last bit would be lost.
  const double low = 0.1 + 0.2;  // 0.30000000000000004
  const ExploreView zoomed = zoomedView(view, low, 1.0 / 3, 0.5, 0.75);
  // The axis falls from 1.5 to 0, so the larger corner, 1/3, comes first and the smaller one ends
  // up at index 19.
  EXPECT_EQ(zoomed.settings.grid.axes[0].at(0), 1.0 / 3);
  EXPECT_EQ(zoomed.settings.grid.axes[0].at(19), low);
  EXPECT_EQ(zoomed.settings.grid.axes[1].at(0), 0.5);
}

TEST(ExploreView, AZoomOfTheProgramModelTakesTheCornersAsFloats) {
  const ExploreView view = firstView(exploreOptions("program"), 20, 20);
  const ExploreView zoomed = zoomedView(view, 0.1, 0.7, 0.5, 0.9);
  // 0.1f widened to double is about 0.1000000015, so a comparison with plain 0.1 would fail.
  EXPECT_EQ(zoomed.settings.grid.axes[0].at(0), static_cast<double>(0.1f));
  EXPECT_EQ(zoomed.settings.grid.axes[1].at(19), static_cast<double>(0.9f));
}

TEST(ExploreView, AZoomRefusesAnEmptyRectangleAndOneOutsideTheValuesRange) {
  const ExploreView view = firstView(exploreOptions(), 20, 20);
  // No width here and no height in the next call; either alone is enough for a refusal.
  EXPECT_THROW(zoomedView(view, 0.5, 0.5, 0.3, 0.9), SweepUsageError);
  EXPECT_THROW(zoomedView(view, 0.2, 0.5, 0.7, 0.7), SweepUsageError);
  // NaN compares false with every number, so a check that only looks for equal edges would let it
  // through.
  EXPECT_THROW(zoomedView(view, 0.2, 0.5, 0.7, std::nan("")), SweepUsageError);
  // A drive amplitude below 0 is none the model takes.
  EXPECT_THROW(zoomedView(view, -0.2, 0.5, 0.3, 0.9), SweepUsageError);
}

TEST(ExploreView, AnotherMeasureOrOtherStepsKeepTheRanges) {
  // Starts from a zoomed view, so that going back to the first view's ranges would be noticed.
  const ExploreView view = zoomedView(firstView(exploreOptions(), 20, 10), 0.2, 0.4, 0.5, 0.6);
  const ExploreView period = withMeasure(view, "period");
  EXPECT_EQ(period.options.vary, view.options.vary);
  EXPECT_TRUE(period.settings.measures.period);
  // The new measure replaces the old one instead of joining it, as a view maps one measure.
  EXPECT_FALSE(period.settings.measures.lyapunov);
  // The measures a first view refuses can't be reached by a later change either.
  EXPECT_THROW(withMeasure(view, "section"), SweepUsageError);
  const ExploreView longer = withSteps(view, 500, 4000);
  EXPECT_EQ(longer.options.vary, view.options.vary);
  // Both the ignored and the measured steps are replaced; the 2000 from the options no longer
  // counts.
  EXPECT_EQ(longer.settings.ignore, 500);
  EXPECT_EQ(longer.settings.store, 4000);
  EXPECT_EQ(longer.options.measures, view.options.measures);
  // Zero measured steps leave nothing to take a result from; the next call has a valid store and
  // fails on the negative ignore alone.
  EXPECT_THROW(withSteps(view, 0, 0), SweepUsageError);
  EXPECT_THROW(withSteps(view, -1, 100), SweepUsageError);
}

}  // namespace
}  // namespace pendula::lab

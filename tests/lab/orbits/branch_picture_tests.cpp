// A continued branch as a picture: its CSV read back, stable stretches solid and unstable
// ones dashed, each cycle point a line of its own, the bifurcations marked; and plot
// branch from the command line, alone and over a sweep's orbit diagram.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lab/orbits/branch_picture.h"
#include "scenarios/spawned_process.h"
#include "test_support.h"

namespace pendula::lab {
namespace {

// The left angle is the right one negated, so a test can tell from a sign which angle a panel
// shows: -1 on the right is 1 on the left.
BranchRow rowOf(int branch, int period, int cycle, double parameter, double angle, bool stable,
                int bifurcation = 0) {
  return {branch, period, cycle, parameter, angle, -angle, stable, bifurcation};
}

// Branch 0 gives one solid and one dashed line, branch 1 one solid line for each of its cycle
// points 0 and 1, though their rows alternate: three solid and one dashed in both panels. The row
// at 1.15 carries the bifurcation code 3 and gives the mark.
TEST(BranchPicture, StableSolidUnstableDashedEachCyclePointALineAndTheBifurcationsMarked) {
  BranchFile branch;
  branch.parameter = "drive-amplitude";
  branch.rows = {rowOf(0, 1, 0, 1.0, -1, true),        rowOf(0, 1, 0, 1.1, -1.1, true),
                 rowOf(0, 1, 0, 1.15, -1.15, true, 3), rowOf(0, 1, 0, 1.2, -1.2, false),
                 rowOf(0, 1, 0, 1.3, -1.3, false),     rowOf(1, 2, 0, 1.16, -1.0, true),
                 rowOf(1, 2, 1, 1.16, -1.3, true),     rowOf(1, 2, 0, 1.25, -0.9, true),
                 rowOf(1, 2, 1, 1.25, -1.4, true)};
  const Figure figure = branchFigure(branch);
  ASSERT_EQ(figure.panels.size(), 2u);
  for (const Panel& panel : figure.panels) {
    int solid = 0, dashed = 0;
    for (const LineSeries& line : panel.lines) (line.dashed ? dashed : solid) += 1;
    // Branch 0: stable to 1.1, unstable from there; branch 1: two cycle points.
    EXPECT_EQ(solid, 3);
    EXPECT_EQ(dashed, 1);
    EXPECT_EQ(panel.marks, std::vector<double>{1.15});
  }
  EXPECT_EQ(figure.panels[0].markLabels, std::vector<std::string>{"PD"});
  // The unstable stretch starts where the stable one ends, and the left panel shows the
  // left angle.
  const LineSeries& unstable = figure.panels[0].lines[1];
  // Relies on the order of the lines: branch 0's stable stretch is first and its unstable one
  // second. The dashed line begins at 1.1, the last stable row before the bifurcation's, so that
  // no gap opens between the two.
  ASSERT_TRUE(unstable.dashed);
  EXPECT_FLOAT_EQ(unstable.x.front(), 1.1f);
  EXPECT_FLOAT_EQ(figure.panels[1].lines[0].y.front(), 1.0f);
}

// The parameter rises from 1.0 to 1.2 and falls back to 1.0, so the curve folds at 1.2 and makes
// two lines.
TEST(BranchPicture, ABranchThatTurnsBackIsDrawnInPiecesThatEachRunOneWay) {
  BranchFile branch;
  branch.parameter = "drive-amplitude";
  branch.rows = {rowOf(0, 1, 0, 1.0, 0.1, true), rowOf(0, 1, 0, 1.1, 0.2, true),
                 rowOf(0, 1, 0, 1.2, 0.3, true), rowOf(0, 1, 0, 1.1, 0.4, true),
                 rowOf(0, 1, 0, 1.0, 0.5, true)};
  const Figure figure = branchFigure(branch);
  ASSERT_EQ(figure.panels[0].lines.size(), 2u);
  for (const LineSeries& line : figure.panels[0].lines) {
    // The second piece was followed downwards, from 1.2 to 1.0, so it passes only if its points
    // are stored in reverse. Equal neighbours are allowed.
    for (std::size_t i = 1; i < line.x.size(); ++i) EXPECT_LE(line.x[i - 1], line.x[i]);
  }
}

TEST(BranchPicture, PlotBranchDrawsAloneOrOverAnOrbitDiagramAndRefusesWhatIsNoBranch) {
  testing::TempDir dir;
  const auto at = [&](const char* name) { return (dir / name).string(); };
  // Shared by both commands, so that the branch and the orbit diagram belong to the same pendula
  // over the same range of drive amplitude.
  const std::vector<std::string> values = {"--right-friction",  ".5",   "--left-friction", ".5",
                                           "--drive-frequency", ".6667"};
  std::vector<std::string> follow = {
      PENDULA_BINARY, "continue", "--vary",        "drive-amplitude=1.3:1.38", "--settle", "400",
      "--switch",     "-o",       at("branch.csv")};
  follow.insert(follow.end(), values.begin(), values.end());
  // The cases below read this file, so going on without it would only blur the cause of a failure.
  ASSERT_EQ(testing::runCommand(follow).status, 0);
  std::vector<std::string> sweep = {
      PENDULA_BINARY, "sweep",   "--vary",     "drive-amplitude=1.3:1.38:20",
      "--ignore",     "20000",   "--sections", "20",
      "--measure",    "section", "-q",         "-o",
      at("orbit.csv")};
  sweep.insert(sweep.end(), values.begin(), values.end());
  ASSERT_EQ(testing::runCommand(sweep).status, 0);
  struct Case {
    std::vector<std::string> inputs;
    int status;
  };
  // The first input has to be a branch, and a sweep's CSV is accepted only as the second: the same
  // orbit.csv succeeds behind branch.csv and gives status 2 alone, as a missing file does.
  const std::vector<Case> cases = {
      {{at("branch.csv")}, 0},
      {{at("branch.csv"), at("orbit.csv")}, 0},
      {{at("orbit.csv")}, 2},
      {{at("missing.csv")}, 2},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // A name for each case, so that a refused plot is not judged by the picture of an earlier one.
    const std::string picture = at(("p" + std::to_string(i) + ".png").c_str());
    std::vector<std::string> plot = {PENDULA_BINARY, "plot", "branch"};
    plot.insert(plot.end(), cases[i].inputs.begin(), cases[i].inputs.end());
    plot.insert(plot.end(), {"-o", picture});
    const testing::CommandResult result = testing::runCommand(plot);
    EXPECT_EQ(result.status, cases[i].status) << "case " << i << ": " << result.output;
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the PNG signature. Comparing the two truths checks both ways: a success must leave a PNG and
    // a refusal must not.
    EXPECT_EQ(testing::readFile(picture).rfind("\x89PNG", 0) == 0, cases[i].status == 0)
        << "case " << i;
  }
}

}  // namespace
}  // namespace pendula::lab

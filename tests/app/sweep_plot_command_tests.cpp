// `pendula sweep --plot` through the real binary: the file and the picture of a small
// map, and the help that states what each grid draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lab/figure/plot_render.h"
#include "lab/plot/plot_picture_check.h"
#include "lab/sweep/files/sweep_colours.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

// Drives the built program's sweep command in a fresh temporary directory and judges the PNG it
// leaves by sampling pixels. The two drawing tests follow one path: run the sweep, require status
// 0, read the picture back through Picture, and ask plotAreaOf where a panel lies so that no pixel
// position is written out here. The map is sampled once per cell, while the orbit diagram is
// judged by counting tinted pixels in each panel. The last test checks only the help text.
TEST(SweepPlotCommand, ASmallMapOfMotionsShowsTheRotatingAndTheOverflowedColumns) {
  TempDir dir;
  // The first step size rotates, the three enormous ones overflow at once.
  const RunResult run =
      runPendula(dir.path(), {"sweep", "--model", "program", "--vary", "step-size=0.02:3E29:4",
                              "--vary", "coupling=0:0.3:3", "--store", "200", "--measure", "range",
                              "-o", "motion.csv", "--plot", "m.png"});
  // Overflow at 9 of the 12 points (three step sizes times three couplings) is reported on stderr
  // but is not a failure, so the status is still 0.
  ASSERT_EQ(run.status, 0) << run.stderrText;
  // The line comes first (a sanitizer's build may add its own report after it).
  EXPECT_EQ(run.stderrText.rfind("Pendula: 9 of 12 grid points overflowed; their values are left "
                                 "empty\n",
                                 0),
            0u)
      << run.stderrText;
  // The whole listing is compared, so a temporary or progress file left behind by the sweep fails
  // here too.
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"m.png", "motion.csv"}));

  const lab::testing::Picture picture(readFile(dir / "m.png"));
  // No size is passed, so this pins the default, and the area computed below for 1600 by 1000
  // holds only if it matches.
  ASSERT_EQ(picture.width(), 1600);
  ASSERT_EQ(picture.height(), 1000);
  // The map fills the plot area: four columns of three cells.
  const lab::PlotArea area = lab::plotAreaOf(0, 1, true, {1600, 1000});
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 3; ++row) {
      // The half step lands in the middle of a cell, away from its borders: column 0 is sampled at
      // 0.5 / 4 = 0.125 of the width and row 0 at 0.5 / 3, about 0.167, of the height.
      const int x = static_cast<int>(area.left + (column + 0.5) / 4 * area.width);
      const int y = static_cast<int>(area.top + (row + 0.5) / 3 * area.height);
      const lab::Rgb expected =
          column == 0 ? lab::motionColour(lab::MotionKind::Rotating) : lab::kOverflowColour;
      // The expected colour depends on the column alone, so the test does not pin whether coupling
      // grows upwards or downwards.
      EXPECT_TRUE(lab::testing::near(picture.at(x, y), expected, 3)) << column << "," << row;
    }
  }
}

// Pixels of the plot area tinted towards blue (the right pendulum) or vermillion.
struct Tints {
  int blue = 0;
  int vermillion = 0;
};
Tints tintsIn(const lab::testing::Picture& picture, const lab::PlotArea& area) {
  Tints tints;
  // Staying 4 pixels inside each edge keeps anything drawn along the border out of the counts.
  for (int y = static_cast<int>(area.top) + 4; y < area.top + area.height - 4; ++y) {
    for (int x = static_cast<int>(area.left) + 4; x < area.left + area.width - 4; ++x) {
      const lab::Rgb c = picture.at(x, y);
      // Grey, black and white have equal channels and count for neither tint. A pixel of red 100
      // and blue 200 differs by 100 and counts as blue, while a faint 235 against 250 differs by
      // 15 and is ignored.
      if (c.b - c.r > 25) ++tints.blue;
      if (c.r - c.b > 25) ++tints.vermillion;
    }
  }
  return tints;
}

TEST(SweepPlotCommand, AnOrbitDiagramDrawsEachPendulumInItsOwnPanel) {
  TempDir dir;
  const RunResult run = runPendula(dir.path(), {"sweep",
                                                "--model",
                                                "program",
                                                "--vary",
                                                "drive-amplitude=0.05:1.5:12",
                                                "--right-friction",
                                                "0.5",
                                                "--left-friction",
                                                "0.5",
                                                "--drive-frequency",
                                                "0.6667",
                                                "--coupling",
                                                "0.2",
                                                "--sections",
                                                "20",
                                                "--measure",
                                                "section",
                                                "-o",
                                                "orbit.csv",
                                                "--plot",
                                                "orbit.png"});
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const lab::testing::Picture picture(readFile(dir / "orbit.png"));
  ASSERT_EQ(picture.width(), 1600);
  // Both areas come from the same two-panel layout: index 0 is the right pendulum's panel and
  // index 1 the left's.
  const Tints right = tintsIn(picture, lab::plotAreaOf(0, 2, false, {1600, 1000}));
  const Tints left = tintsIn(picture, lab::plotAreaOf(1, 2, false, {1600, 1000}));
  EXPECT_GT(right.blue, 12 * 5);  // at least a few pixels a value
  // The zero counts carry the separation: a single clearly tinted pixel of the other pendulum's
  // colour in a panel fails the test.
  EXPECT_EQ(right.vermillion, 0);
  EXPECT_GT(left.vermillion, 12 * 5);
  EXPECT_EQ(left.blue, 0);
}

TEST(SweepPlotCommand, HelpSaysWhatEachGridDraws) {
  TempDir dir;
  const RunResult help = runPendula(dir.path(), {"sweep", "--help"});
  EXPECT_EQ(help.status, 0);
  // Each phrase must appear unbroken, so rewrapping the help text in the middle of one fails the
  // test even when the words stay the same.
  for (const char* text : {"--plot FILE", "orbit diagram", "symmetric limits",
                           "grey for none found", "Overflowed points are black"}) {
    EXPECT_NE(help.stdoutText.find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace pendula::testing

// `pendula sweep --model ode` as a user runs it: the same bytes for any thread count and
// any kernel, section rows that are collect's rows of the same run, a record that
// verifies, and the options it refuses.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lab/plot/plot_picture_check.h"
#include "lab/sweep/ode_sweep_runs.h"
#include "lab/sweep/sweep_csv_rows.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

// The sweeps and the collect run they are compared with both take these values, so the two
// describe the same pendulum. Names and values alternate as separate arguments.
const std::vector<std::string> kSwept = {"--right-friction",  ".5",   "--coupling", ".2",
                                         "--drive-frequency", ".6667"};

std::vector<std::string> sweepArguments(const std::vector<std::string>& more) {
  return odeSweepArguments(kSwept, more);
}

TEST(OdeSweep, TheSameBytesForAnyThreadsAndEveryKernel) {
  // A range reads first:last:count, so this grid has 37 times 3 = 111 points, which 15 threads
  // cannot share out evenly. The four measures are asked for together so that the byte comparison
  // covers what each of them writes.
  const std::vector<std::string> grid = {"--vary",    "drive-amplitude=0.05:1.5:37",
                                         "--vary",    "left-friction=0.01:0.3:3",
                                         "--ignore",  "1500",
                                         "--store",   "1500",
                                         "--measure", "range",
                                         "--measure", "lyapunov",
                                         "--measure", "period",
                                         "--measure", "section"};
  expectTheSameBytesForAnyThreadsAndEveryKernel(kSwept, grid);
}

TEST(OdeSweep, ASectionRowIsCollectsRowOfTheSameRunWithItsAngleWrapped) {
  TempDir dir;
  // Two amplitudes are swept, but collect runs only the first, 1.15. The rows of 1.2 come after it
  // and give the loop below its stopping point.
  const RunResult swept = runPendula(
      dir.path(), sweepArguments({"--vary", "drive-amplitude=1.15:1.2:2", "--ignore", "20000",
                                  "--store", "3000", "--measure", "section", "-o", "s.csv"}));
  ASSERT_EQ(swept.status, 0) << swept.stderrText;
  // `--ignore` and `--store` must equal the sweep's, or the section rows would come from different
  // stretches of the run. The amplitude is a fixed value here, not a varied one.
  std::vector<std::string> collect = {"collect",    "--model",   "ode",   "--drive-amplitude",
                                      "1.15",       "--ignore",  "20000", "--store",
                                      "3000",       "--section", "0",     "--no-left",
                                      "--no-right", "--csv",     "c.csv", "--quiet"};
  collect.insert(collect.end(), kSwept.begin(), kSwept.end());
  const RunResult collected = runPendula(dir.path(), collect);
  ASSERT_EQ(collected.status, 0) << collected.stderrText;
  // Comment lines are dropped first so that each text begins with its column header, which the two
  // reads before the loop then skip.
  std::istringstream sweepLines(pendula::testing::withoutCommentLines(readFile(dir / "s.csv"))),
      collectLines(withoutCommentLines(readFile(dir / "c.csv")));
  std::string a, b;
  std::getline(sweepLines, a);
  std::getline(collectLines, b);
  int rows = 0;
  while (std::getline(sweepLines, a)) {
    // A sweep row opens with the varied amplitude, so its other six cells sit one place to the
    // right of collect's: the step is 1 against 0, the time 2 against 1, and the last velocity 6
    // against 5.
    const std::vector<std::string> swept = cells(a);
    // `cells` gives no entry for an empty last cell, so this count also fails a row whose last
    // velocity is missing.
    ASSERT_EQ(swept.size(), 7u) << a;
    if (swept[0] != "1.15") break;
    // Each sweep row takes exactly one collect row, so a section that only one of the files holds
    // puts the later pairs out of step and fails the comparisons.
    ASSERT_TRUE(std::getline(collectLines, b));
    const std::vector<std::string> row = cells(b);
    ASSERT_EQ(row.size(), 6u) << b;
    // The collection counts its steps from the first sample, the sweep from time 0.
    EXPECT_EQ(std::stoll(swept[1]), std::stoll(row[0]) + 20000) << a;
    EXPECT_EQ(swept[2], row[1]) << a;  // the time, to the bit
    EXPECT_EQ(swept[4], row[3]) << a;  // the velocities, to the bit
    EXPECT_EQ(swept[6], row[5]) << a;
    for (const auto& [sweptAngle, collectAngle] : {std::pair{3, 2}, std::pair{5, 4}}) {
      const double wrapped = doubleOf(swept[sweptAngle]);
      // Wrapping may remove whole turns and nothing else. A whole angle of 7 wraps to about
      // 0.716815; the difference is 2 pi, whose remainder is 0. `std::remainder` goes to the
      // nearest multiple, so a difference just under a turn gives a tiny negative number, not
      // nearly 2 pi.
      const double whole = doubleOf(row[collectAngle]);
      EXPECT_LE(std::fabs(wrapped), M_PI) << a;
      // The whole angle is turns and remainder rounded to one double.
      EXPECT_NEAR(std::remainder(whole - wrapped, 2 * M_PI), 0, 1e-12 * std::fabs(whole) + 1e-15)
          << a;
    }
    ++rows;
  }
  // Without a minimum, a sweep file holding only its header would pass, since the loop would
  // compare nothing.
  EXPECT_GT(rows, 5);
}

TEST(OdeSweep, ARecordOfAnOdeSweepVerifies) {
  TempDir dir;
  // The output and the record are given as bare names, and verify below runs in the same
  // directory, where it finds both.
  const RunResult run = runPendula(
      dir.path(), sweepArguments({"--vary", "drive-amplitude=0.05:1.5:20", "--ignore", "500",
                                  "--store", "500", "--measure", "range", "--measure", "period",
                                  "-o", "p.h5", "--record", "p.json"}));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::string record = readFile(dir / "p.json");
  EXPECT_NE(record.find("\"model\": \"ode\""), std::string::npos);
  EXPECT_NE(record.find("\"ode_arithmetic\""), std::string::npos);  // the kernel and why
  const RunResult verified = runPendula(dir.path(), {"verify", "p.json"});
  EXPECT_EQ(verified.status, 0) << verified.stdoutText << verified.stderrText;
  // The exit status alone would not show which file was compared, so the report must also name the
  // output and call it identical.
  EXPECT_NE(verified.stdoutText.find("p.h5: identical"), std::string::npos) << verified.stdoutText;
}

// Every text of an SVG picture, one a line.
std::string pictureTexts(const std::filesystem::path& file) {
  std::string texts;
  // The line break after each text keeps a search from matching across two neighbours, such as one
  // ending in "ode" and the next starting with " model".
  for (const std::string& text : lab::testing::svgTexts(readFile(file))) texts += text + "\n";
  return texts;
}

// A picture of the ode model says so, and lists only the values that differ from the
// model's start-up values; the program model's pictures name no model, as before.
TEST(OdeSweep, ItsPicturesNameTheModel) {
  TempDir dir;
  for (const char* model : {"ode", "program"}) {
    const std::string picture = std::string(model) + ".svg";
    const RunResult swept =
        runPendula(dir.path(), {"sweep", "--model", model, "-q", "--vary", "drive-amplitude=0:1:3",
                                "--coupling", ".3", "--measure", "lyapunov", "-o",
                                std::string(model) + ".csv", "--plot", picture});
    ASSERT_EQ(swept.status, 0) << swept.stderrText;
    const std::string texts = pictureTexts(dir / picture);
    // One equality checks both directions: the words must be there for ode and must be absent for
    // program.
    EXPECT_EQ(texts.find("ode model") != std::string::npos, std::string(model) == "ode") << texts;
    // The option was given as ".3", so this also checks that the picture writes the number with
    // its leading zero.
    EXPECT_NE(texts.find("coupling 0.3"), std::string::npos) << texts;
    EXPECT_EQ(texts.find("left friction"), std::string::npos) << texts;  // a start-up value
  }
  // No `--model` is given here, yet the picture is still expected to name the ode model.
  const RunResult collected =
      runPendula(dir.path(), {"collect", "--store", "500", "--quiet", "--csv", "c.csv", "--plot",
                              "c.svg", "--no-left", "--no-right"});
  ASSERT_EQ(collected.status, 0) << collected.stderrText;
  EXPECT_NE(pictureTexts(dir / "c.svg").find("ode model"), std::string::npos);
}

TEST(OdeSweep, RefusedOptionsAreOneLineAndWriteNothing) {
  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  };
  // These are whole command lines, without `kSwept`. The second grid is 0, 2.75 and 5.5, so only
  // its last point is out of range; in the third, 1e400 is beyond the largest double, about
  // 1.8e308.
  const std::vector<Case> cases = {
      {{"sweep", "--model", "float", "--vary", "coupling=0:1:3", "--measure", "range", "-o",
        "x.csv"},
       "--model takes program or ode"},
      {{"sweep", "--model", "ode", "--vary", "coupling=0:5.5:3", "--measure", "range", "-o",
        "x.csv"},
       "the value takes a number from 0 to 5"},
      {{"sweep", "--model", "ode", "--vary", "coupling=0:1:3", "--drive-amplitude", "1e400",
        "--measure", "range", "-o", "x.csv"},
       "--drive-amplitude takes"},
  };
  for (const Case& c : cases) {
    // A new directory for each case means that a file found in it can only come from that case's
    // run.
    TempDir dir;
    const RunResult run = runPendula(dir.path(), c.arguments);
    EXPECT_EQ(run.status, 2) << c.says;
    EXPECT_NE(run.stderrText.find(c.says), std::string::npos) << run.stderrText;
    EXPECT_TRUE(namesIn(dir.path()).empty()) << c.says;
  }
  // A kernel no CPU has, forced by the environment the program inherits.
  TempDir dir;
  setenv("PENDULA_KERNEL", "sse", 1);
  const RunResult run = runPendula(
      dir.path(),
      sweepArguments({"--vary", "left-friction=0:1:3", "--measure", "range", "-o", "x.csv"}));
  // The variable is cleared before the checks, so that programs started later by this process do
  // not inherit the bad kernel name.
  unsetenv("PENDULA_KERNEL");
  EXPECT_EQ(run.status, 2) << run.stderrText;
  EXPECT_NE(run.stderrText.find("PENDULA_KERNEL=sse: no such kernel"), std::string::npos)
      << run.stderrText;
  EXPECT_TRUE(namesIn(dir.path()).empty());
}

}  // namespace
}  // namespace pendula::testing

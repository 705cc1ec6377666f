// The period and range measures of a sweep against `collect` with the same values: the
// period of the section points `collect --section` writes (with a known period-1 and a
// non-periodic case), and the range of the angles of its samples.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "lab/measures/period.h"
#include "lab/measures/wrap_angle.h"
#include "lab/sweep/run/sweep_runner.h"
#include "lab/sweep/sweep_csv_rows.h"
#include "test_support.h"

namespace pendula::lab {
namespace {

using pendula::testing::floatOf;
using pendula::testing::readFile;
using pendula::testing::runPendula;
using pendula::testing::RunResult;
using pendula::testing::TempDir;

// The section points of a collect CSV, angles wrapped as the sweep wraps them.
std::vector<SectionPoint> sectionPointsOf(const std::string& csv) {
  // The lines that name the run go first, so that the first line left is the header, which the
  // next getline drops.
  std::istringstream lines(pendula::testing::withoutCommentLines(csv));
  std::string line;
  std::getline(lines, line);  // the header
  std::vector<SectionPoint> points;
  while (std::getline(lines, line)) {
    std::vector<std::string> cells;
    std::istringstream row(line);
    // Splitting this way yields no cell after a trailing comma: "1,2," gives two cells, so a row
    // whose last value is empty fails the count below.
    for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
    // An ASSERT needs a function that returns void, so the count is only expected here, and the
    // break keeps the indexing below within the row.
    EXPECT_EQ(cells.size(), 6u) << line;
    if (cells.size() != 6) break;
    // Cells 0 and 1, the step and the time, play no part in a period. The angles in 2 and 4 are
    // wrapped, the velocities in 3 and 5 are taken as they are.
    points.push_back({wrapAngle(floatOf(cells[2])), floatOf(cells[3]), wrapAngle(floatOf(cells[4])),
                      floatOf(cells[5])});
  }
  return points;
}

// Two routes to one number: the binary writes section points to a file and sectionPeriod judges
// them here, while measurePoint finds its points and their period in this process.
TEST(SweepPeriod, EqualsThePeriodOfCollectsSectionForTheSameValues) {
  struct Case {
    const char* amplitude;
    const char* friction;
    const char* phase;
    int expected;  // -1 when only the agreement with collect is checked
  } cases[] = {
      {"0.44", "0.2", "0", 1},  // strongly damped, weakly driven: locked to the drive
      {"0.83", "0.2", "1.5", 1},
      {"2", "0.2", "0", 0},  // rotating without settling: no period up to 32
      {"1", "0.01", "0.7", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.amplitude) + " " + c.friction + " " + c.phase);
    TempDir dir;
    const RunResult result =
        runPendula(dir.path(), {"collect", "--model", "program", "--drive-amplitude", c.amplitude,
                                "--right-friction", c.friction, "--left-friction", c.friction,
                                "--ignore", "100000", "--store", "40000", "--section", c.phase,
                                "--csv", "s.csv", "--no-left", "--quiet"});
    ASSERT_EQ(result.status, 0) << result.stderrText;
    const std::vector<SectionPoint> points = sectionPointsOf(readFile(dir / "s.csv"));
    // 64 is twice 32, the longest period the cases speak of, so even that one would be seen
    // through two whole rounds.
    ASSERT_GE(points.size(), 64u);

    // The values not set here stay as SweepInputs starts them and have to equal what collect takes
    // for options it is not given.
    SweepInputs inputs;
    inputs[SweepValue::DriveAmplitude] = floatOf(c.amplitude);
    inputs[SweepValue::RightFriction] = floatOf(c.friction);
    inputs[SweepValue::LeftFriction] = floatOf(c.friction);
    SweepMeasures measures;
    measures.period = true;
    measures.sectionPhase = floatOf(c.phase);
    // The two counts repeat --ignore and --store above; change them together, or the two routes
    // look at different stretches of the motion.
    const PointResult point = measurePoint(inputs, 100000, 40000, measures);
    ASSERT_FALSE(point.overflowed);
    // The tolerance comes from the same measures object, so both periods are judged alike.
    EXPECT_EQ(point.period, sectionPeriod(points, measures.periodTolerance));
    // An expected 0 is a real claim, that no period is found, so it is checked too; -1 skips the
    // check.
    if (c.expected >= 0) {
      EXPECT_EQ(point.period, c.expected);
    }
  }
}

// One sweep is read row by row beside one collect for each amplitude, so the amplitudes must stand
// in grid order: 0, then 0 + 1 (1.5 - 0) / 2 = 0.75, then 1.5. Their texts also serve as the first
// cell of the expected rows.
TEST(SweepRange, IsTheRangeOfCollectsSamples) {
  const char* amplitudes[] = {"0", "0.75", "1.5"};  // the grid of drive-amplitude=0:1.5:3
  TempDir dir;
  const RunResult swept = runPendula(
      dir.path(), {"sweep", "--model", "program", "--vary", "drive-amplitude=0:1.5:3", "--ignore",
                   "500", "--store", "3000", "--measure", "range", "-o", "r.csv"});
  ASSERT_EQ(swept.status, 0) << swept.stderrText;
  std::istringstream rows(pendula::testing::withoutCommentLines(readFile(dir / "r.csv")));
  std::string row;
  std::getline(rows, row);
  EXPECT_EQ(row,
            "drive_amplitude,right_angle_min,right_angle_max,right_motion,left_angle_min,"
            "left_angle_max,left_motion");
  for (const char* amplitude : amplitudes) {
    SCOPED_TRACE(amplitude);
    const RunResult collected =
        runPendula(dir.path(), {"collect", "--model", "program", "--drive-amplitude", amplitude,
                                "--ignore", "500", "--store", "3000", "--csv", "c.csv", "--no-left",
                                "--no-right", "--quiet"});
    ASSERT_EQ(collected.status, 0) << collected.stderrText;
    std::istringstream samples(pendula::testing::withoutCommentLines(readFile(dir / "c.csv")));
    std::string line;
    std::getline(samples, line);
    // With infinities of the opposite sign the first sample replaces both bounds, whatever its
    // angle.
    float low[2] = {INFINITY, INFINITY}, high[2] = {-INFINITY, -INFINITY};
    while (std::getline(samples, line)) {
      std::vector<std::string> cells;
      std::istringstream cellText(line);
      for (std::string cell; std::getline(cellText, cell, ',');) cells.push_back(cell);
      ASSERT_EQ(cells.size(), 6u);
      for (int k = 0; k < 2; ++k) {
        // k = 0 reads the right angle in cell 2, k = 1 the left one in cell 4. Neither is wrapped,
        // so whole turns widen the range.
        low[k] = std::fmin(low[k], floatOf(cells[2 + 2 * k]));
        high[k] = std::fmax(high[k], floatOf(cells[2 + 2 * k]));
      }
    }
    const auto kind = [](float a, float b) {
      return testing::motionField(AngleRange{a, b}.kind() == MotionKind::Rotating);
    };
    // A missing row ends the test here, before old text could be compared.
    ASSERT_TRUE(std::getline(rows, row));
    EXPECT_EQ(row, std::string(amplitude) + "," + shortestText(low[0]) + "," +
                       shortestText(high[0]) + "," + kind(low[0], high[0]) + "," +
                       shortestText(low[1]) + "," + shortestText(high[1]) + "," +
                       kind(low[1], high[1]));
  }
}

}  // namespace
}  // namespace pendula::lab

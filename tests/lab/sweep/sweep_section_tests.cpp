// The sweep's section measure: each grid point's rows are the section points `collect
// --section` writes for the same values (angles wrapped), --sections counts them, and
// the HDF5 file holds the same rows whatever the blocks were.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <sstream>
#include <string>
#include <vector>

#include "lab/measures/csv_rows.h"
#include "lab/measures/wrap_angle.h"
#include "lab/sweep/run/sweep_values.h"
#include "lab/sweep/sweep_csv_rows.h"
#include "lab/sweep/sweep_job.h"
#include "test_support.h"

namespace pendula::lab {
namespace {

using pendula::testing::floatOf;
using pendula::testing::readFile;
using pendula::testing::runPendula;
using pendula::testing::RunResult;
using pendula::testing::TempDir;

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

// A collect CSV's section rows as the sweep prints them: the angles wrapped.
std::vector<std::string> wrappedRows(const std::string& csv) {
  std::vector<std::string> rows;
  const std::vector<std::string> lines = split(csv, '\n');
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> cells = split(lines[i], ',');
    EXPECT_EQ(cells.size(), 6u) << lines[i];
    if (cells.size() != 6) break;
    std::string row;
    appendCsvRow(row, std::stoll(cells[0]), floatOf(cells[1]), wrapAngle(floatOf(cells[2])),
                 floatOf(cells[3]), wrapAngle(floatOf(cells[4])), floatOf(cells[5]));
    row.pop_back();  // the line feed
    rows.push_back(row);
  }
  return rows;
}

SweepOptions sectionSweep(const std::string& output, const std::string& vary) {
  SweepOptions o;
  o.vary = {vary};
  o.measures = {"section"};
  o.output = output;
  o.threads = "3";
  return o;
}

// The rows of one grid point's value in the sweep's CSV, without the grid column.
std::vector<std::string> rowsOfPoint(const std::string& csv, const std::string& value) {
  std::vector<std::string> rows;
  for (const std::string& line : split(csv, '\n')) {
    if (line.rfind(value + ",", 0) == 0) rows.push_back(line.substr(value.size() + 1));
  }
  return rows;
}

TEST(SweepSection, EachPointsRowsAreCollectsSectionPoints) {
  struct Case {
    const char* vary;  // three drive amplitudes with short exact texts
    const char* values[3];
    const char* phase;
    const char* ignore;
    const char* store;     // or nullptr with
    const char* sections;  // a count of section points
  } cases[] = {
      {"drive-amplitude=0.5:1.5:3", {"0.5", "1", "1.5"}, "0", "2000", "20000", nullptr},
      {"drive-amplitude=0:2:3", {"0", "1", "2"}, "2.5", "0", "5000", nullptr},
      {"drive-amplitude=0.5:1.5:3", {"0.5", "1", "1.5"}, "1", "300", nullptr, "17"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.vary) + " phase " + c.phase);
    TempDir dir;
    SweepOptions o = sectionSweep((dir / "s.csv").string(), c.vary);
    o.section = c.phase;
    o.ignore = c.ignore;
    if (c.store) o.store = c.store;
    if (c.sections) o.sections = c.sections;
    std::ostringstream errors;
    ASSERT_EQ(runSweepJob(o, errors), kSweepOk) << errors.str();
    const std::string swept = pendula::testing::withoutCommentLines(readFile(dir / "s.csv"));
    EXPECT_EQ(split(swept, '\n')[0],
              "drive_amplitude,section_step,section_time,section_right_angle,"
              "section_right_velocity,section_left_angle,section_left_velocity");
    for (const char* value : c.values) {
      const RunResult collected = runPendula(
          dir.path(), {"collect", "--model", "program", "--drive-amplitude", value, "--ignore",
                       c.ignore, "--store", c.store ? c.store : "10000", "--section", c.phase,
                       "--csv", "c.csv", "--no-left", "--no-right", "--quiet"});
      ASSERT_EQ(collected.status, 0) << collected.stderrText;
      std::vector<std::string> expected =
          wrappedRows(pendula::testing::withoutCommentLines(readFile(dir / "c.csv")));
      if (c.sections) {
        ASSERT_GE(expected.size(), 17u);
        expected.resize(17);
      }
      EXPECT_GE(expected.size(), 3u);
      EXPECT_EQ(rowsOfPoint(swept, value), expected) << value;
    }
  }
}

// Overflowed points and points without a section point keep one row with the section
// columns empty; the other measures stand on every row of their point.
TEST(SweepSection, PointsWithoutSectionPointsKeepOneRow) {
  TempDir dir;
  SweepOptions o = sectionSweep((dir / "s.csv").string(), "step-size=0.01:6000:2");
  o.measures = {"section", "range"};
  o.store = "400";  // time 4 at step 0.01: no crossing of phase 6
  o.section = "6";
  std::ostringstream errors;
  ASSERT_EQ(runSweepJob(o, errors), kSweepOk) << errors.str();
  const std::vector<std::string> lines =
      split(pendula::testing::withoutCommentLines(readFile(dir / "s.csv")), '\n');
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].rfind("0.01,", 0), 0u);
  EXPECT_EQ(split(lines[1], ',')[6], "0");  // the left pendulum oscillates
  EXPECT_EQ(lines[1].substr(lines[1].size() - 6), ",,,,,,");
  EXPECT_EQ(lines[2], "6000,,,,,,,,,,,,");
}

// A pendulum at rest far out, at +-1e21 rad: a float there no step moves, so every
// section point has the angle itself, wrapped: the float nearest 1e21 less its whole
// turns is 0.8795256 (reduced in 400-bit arithmetic), its negative the negative.
TEST(SweepSection, AnglesFarOutWrapToTheirPlaceOnTheCircle) {
  TempDir dir;
  SweepOptions o = sectionSweep((dir / "s.csv").string(), "right-angle=1e21:-1e21:2");
  o.values[static_cast<int>(SweepValue::DriveAmplitude)] = "0";
  o.values[static_cast<int>(SweepValue::Coupling)] = "0";
  o.values[static_cast<int>(SweepValue::RightVelocity)] = "0";
  o.values[static_cast<int>(SweepValue::StepSize)] = "0.001";
  o.store = "7000";
  std::ostringstream errors;
  ASSERT_EQ(runSweepJob(o, errors), kSweepOk) << errors.str();
  const std::string swept = readFile(dir / "s.csv");
  const std::vector<std::string> right = rowsOfPoint(swept, "1e+21");
  const std::vector<std::string> left = rowsOfPoint(swept, "-1e+21");
  ASSERT_EQ(right.size(), 1u) << swept;
  ASSERT_EQ(left.size(), 1u) << swept;
  EXPECT_EQ(split(right[0], ',').at(2), "0.8795256") << swept;
  EXPECT_EQ(split(left[0], ',').at(2), "-0.8795256") << swept;
}

// In the ode model the pendula at +-1e21 rad swing as those started at the angle's exact
// remainder, -+0.7303362699738674 (reduced in 3000-bit arithmetic): the same section
// points to the bit.
TEST(SweepSection, OdeAnglesFarOutStartFromTheirExactRemainder) {
  TempDir dir;
  const auto sweep = [&](const std::string& name, const std::string& vary) {
    SweepOptions o = sectionSweep((dir / name).string(), vary);
    o.model = "ode";
    o.values[static_cast<int>(SweepValue::DriveAmplitude)] = "0";
    o.values[static_cast<int>(SweepValue::Coupling)] = "0";
    o.values[static_cast<int>(SweepValue::RightVelocity)] = "0";
    o.values[static_cast<int>(SweepValue::StepSize)] = "0.001";
    o.store = "7000";
    std::ostringstream errors;
    EXPECT_EQ(runSweepJob(o, errors), kSweepOk) << errors.str();
    return readFile(dir / name);
  };
  const std::string far = sweep("far.csv", "right-angle=1e21:-1e21:2");
  const std::string near =
      sweep("near.csv", "right-angle=-0.7303362699738674:0.7303362699738674:2");
  const std::vector<std::string> farRows = rowsOfPoint(far, "1e+21");
  ASSERT_EQ(farRows.size(), 1u) << far;
  EXPECT_EQ(farRows, rowsOfPoint(near, "-0.7303362699738674")) << far << near;
  EXPECT_EQ(rowsOfPoint(far, "-1e+21"), rowsOfPoint(near, "0.7303362699738674")) << far << near;
}

std::vector<double> readAll(hid_t file, const char* name) {
  const hid_t dataset = H5Dopen2(file, name, H5P_DEFAULT);
  EXPECT_GE(dataset, 0) << name;
  const hid_t space = H5Dget_space(dataset);
  std::vector<double> values(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space)));
  EXPECT_GE(H5Dread(dataset, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()), 0);
  H5Sclose(space);
  H5Dclose(dataset);
  return values;
}

// More section rows than one chunk of the row datasets: the file holds the CSV's rows,
// and its bytes are the same for any blocks and threads.
TEST(SweepSection, Hdf5HoldsTheRowsOfTheCsv) {
  TempDir dir;
  const auto sweepTo = [&](const std::string& name, std::int64_t block, const char* threads) {
    SweepOptions o = sectionSweep((dir / name).string(), "coupling=0:0.4:5");
    o.values[5] = "0.5";  // a long step: many drive periods in few steps
    o.store = "250000";
    o.threads = threads;
    o.blockPoints = block;
    std::ostringstream errors;
    EXPECT_EQ(runSweepJob(o, errors), kSweepOk) << errors.str();
  };
  sweepTo("s.csv", 0, "3");
  sweepTo("a.h5", 0, "3");
  sweepTo("b.h5", 1, "1");
  sweepTo("c.h5", 2, "4");
  const std::string bytes = readFile(dir / "a.h5");
  EXPECT_TRUE(bytes == readFile(dir / "b.h5"));
  EXPECT_TRUE(bytes == readFile(dir / "c.h5"));

  const std::vector<std::string> lines =
      split(pendula::testing::withoutCommentLines(readFile(dir / "s.csv")), '\n');
  const hid_t file = H5Fopen((dir / "a.h5").c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  ASSERT_GE(file, 0);
  const std::vector<double> starts = readAll(file, "section_start");
  const std::vector<double> counts = readAll(file, "section_count");
  ASSERT_EQ(starts.size(), 5u);
  ASSERT_EQ(counts.size(), 5u);
  const char* names[] = {"section_step",           "section_time",       "section_right_angle",
                         "section_right_velocity", "section_left_angle", "section_left_velocity"};
  std::vector<std::vector<double>> columns;
  for (const char* name : names) columns.push_back(readAll(file, name));
  H5Fclose(file);
  ASSERT_EQ(columns[0].size(), lines.size() - 1);
  EXPECT_GT(columns[0].size(), 65536u);
  double next = 0;
  for (std::size_t point = 0; point < 5; ++point) {
    EXPECT_EQ(starts[point], next);
    next += counts[point];
  }
  EXPECT_EQ(next, static_cast<double>(columns[0].size()));
  for (std::size_t row = 0; row < columns[0].size(); row += 997) {
    const std::vector<std::string> cells = split(lines[row + 1], ',');
    ASSERT_EQ(cells.size(), 7u);
    EXPECT_EQ(columns[0][row], std::stod(cells[1])) << row;
    for (std::size_t k = 1; k < 6; ++k) {
      EXPECT_EQ(static_cast<float>(columns[k][row]), floatOf(cells[k + 1])) << names[k] << row;
    }
  }
}

// 200 points of 1000 section points each, found in about as many steps (the drive turns
// about once a step): three chunks of the row datasets and part of a fourth, beside the
// datasets over the grid.
SweepOptions manyRowsSweep(const std::string& output) {
  SweepOptions o = sectionSweep(output, "drive-amplitude=0:1:200");
  o.measures = {"section", "range"};
  o.values[static_cast<int>(SweepValue::DriveFrequency)] = "311";
  o.sections = "1000";
  return o;
}

// The HDF5 bytes of one point a block, whatever the blocks are: a first block of fewer
// rows than a chunk or of several chunks, blocks that end inside a chunk or on its end.
TEST(SweepSection, Hdf5BytesAreTheSameForAnyBlocks) {
  TempDir dir;
  SweepOptions one = manyRowsSweep((dir / "one.h5").string());
  one.threads = "1";
  one.blockPoints = 1;
  std::ostringstream errors;
  ASSERT_EQ(runSweepJob(one, errors), kSweepOk) << errors.str();
  const std::string bytes = readFile(dir / "one.h5");
  ASSERT_GT(bytes.size(), 200'000u * 4 * 6);

  struct Case {
    const char* threads;
    std::int64_t blockPoints;  // 0: the runner's choice for the threads
  } cases[] = {{"1", 0}, {"3", 0}, {"6", 0}, {"2", 7}, {"2", 66}, {"4", 131}, {"1", 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.threads << " threads, blocks of " << c.blockPoints);
    const std::string name =
        std::string("t") + c.threads + "-b" + std::to_string(c.blockPoints) + ".h5";
    SweepOptions o = manyRowsSweep((dir / name).string());
    o.threads = c.threads;
    o.blockPoints = c.blockPoints;
    ASSERT_EQ(runSweepJob(o, errors), kSweepOk) << errors.str();
    EXPECT_TRUE(readFile(dir / name) == bytes);
  }
}

}  // namespace
}  // namespace pendula::lab

// Reading a sweep's files back: what a named CSV gives (its grid, fixed values and
// points), an unnamed one's grid from its columns, and the files that are cut, changed
// or no sweep's, each refused with one line naming the file and line, never a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "lab/sweep/replot/sweep_file_reader.h"
#include "lab/sweep/sweep_job.h"
#include "test_support.h"

namespace pendula::lab {
namespace {

using pendula::testing::readFile;
using pendula::testing::TempDir;
using pendula::testing::writeFile;

// Gathers the blocks the reader delivers into one list. Each block must start at the number of
// points received so far, so a gap, a repeat or a swapped block fails the test. A `SweepReadError`
// thrown while reading passes through to the caller, which the tests of refused files depend on.
std::vector<PointResult> pointsOf(SweepFileReader& reader) {
  std::vector<PointResult> points;
  reader.readPoints([&](std::int64_t first, std::span<const PointResult> results) {
    EXPECT_EQ(first, static_cast<std::int64_t>(points.size()));
    points.insert(points.end(), results.begin(), results.end());
  });
  return points;
}

TEST(SweepFileReader, ANamedCsvGivesItsRunAndEachPointsMeasures) {
  TempDir dir;
  SweepOptions o;
  o.model = "program";
  // Three amplitudes by two couplings make 6 points, with the second axis running fastest: point 3
  // is amplitude 0.75 with coupling 0.1. The listed couplings fall, so sorting them on the way
  // back would show.
  o.vary = {"drive-amplitude=0:1.5:3", "coupling=0.3,0.1"};
  o.values[static_cast<int>(SweepValue::RightFriction)] = "0.2";
  o.store = "200";
  o.measures = {"lyapunov", "range", "period"};
  o.output = (dir / "m.csv").string();
  o.threads = "2";
  std::ostringstream errors;
  ASSERT_EQ(runSweepJob(o, errors), kSweepOk) << errors.str();
  // The expected grid and fixed values come from the options themselves, not from the file, so the
  // file is checked against an independent source.
  const SweepSettings swept = sweepSettingsFrom(o);

  const std::unique_ptr<SweepFileReader> reader = openSweepFile((dir / "m.csv").string());
  ASSERT_TRUE(reader->named());
  const SweepSettings& read = reader->settings();
  EXPECT_EQ(read.model, LabModel::Program);
  ASSERT_EQ(read.grid.points(), 6);
  for (std::int64_t i = 0; i < 3; ++i) EXPECT_EQ(read.grid.axes[0].at(i), swept.grid.axes[0].at(i));
  EXPECT_EQ(read.grid.axes[1].list, swept.grid.axes[1].list);
  // The comparison is exact: 0.2f is not the double 0.2, so the value read back must have been
  // rounded to float. The step size below was not set by this test, so its start-up value is
  // expected.
  EXPECT_EQ(read.base[SweepValue::RightFriction], 0.2f);
  EXPECT_EQ(read.base[SweepValue::StepSize], 0.02f);
  EXPECT_TRUE(read.measures.lyapunov && read.measures.range && read.measures.period);
  EXPECT_FALSE(read.measures.section);

  const std::vector<PointResult> points = pointsOf(*reader);
  ASSERT_EQ(points.size(), 6u);
  for (std::int64_t i = 0; i < 6; ++i) {
    // Every point is measured again, with nothing ignored and 200 steps stored as in the job.
    // Equality without a tolerance requires the CSV to carry enough digits to give back the same
    // doubles.
    const PointResult expected =
        measurePoint(swept.grid.inputsAt(swept.base, i), 0, 200, swept.measures);
    EXPECT_EQ(points[i].lyapunov, expected.lyapunov) << i;
    EXPECT_EQ(points[i].period, expected.period) << i;
    EXPECT_EQ(points[i].right.min, expected.right.min) << i;
    EXPECT_EQ(points[i].left.max, expected.left.max) << i;
  }
}

TEST(SweepFileReader, AnUnnamedCsvGivesTheGridOfItsColumns) {
  TempDir dir;
  // With no naming lines, the grid has to come from the columns: coupling repeats 0, 0.5, 1 while
  // the amplitude stays at 0 and then at 2, which makes 2 by 3 points. The rows end in a carriage
  // return and a line feed, and the fourth has an empty measure.
  writeFile(dir / "old.csv",
            "drive_amplitude,coupling,lyapunov\r\n0,0,0.1\r\n0,0.5,0.2\r\n0,1,0.3\r\n"
            "2,0,\r\n2,0.5,0.5\r\n2,1,0.6\r\n");
  const std::unique_ptr<SweepFileReader> reader = openSweepFile((dir / "old.csv").string());
  EXPECT_FALSE(reader->named());
  const SweepSettings& read = reader->settings();
  ASSERT_EQ(read.grid.axes.size(), 2u);
  EXPECT_EQ(read.grid.axes[0].value, SweepValue::DriveAmplitude);
  EXPECT_EQ(read.grid.axes[0].count, 2);
  EXPECT_EQ(read.grid.axes[0].at(1), 2.0);
  EXPECT_EQ(read.grid.axes[1].count, 3);
  EXPECT_EQ(read.grid.axes[1].at(1), 0.5);
  EXPECT_TRUE(read.measures.lyapunov);
  const std::vector<PointResult> points = pointsOf(*reader);
  ASSERT_EQ(points.size(), 6u);
  EXPECT_EQ(points[2].lyapunov, 0.3);
  // Index 3 is the second amplitude with the first coupling, the row "2,0,". An empty measure is
  // read as an overflowed point and not refused as a bad number.
  EXPECT_TRUE(points[3].overflowed);  // its measure is empty
  EXPECT_EQ(points[5].lyapunov, 0.6);
}

TEST(SweepFileReader, CutChangedOrForeignFilesAreRefusedWithTheirLine) {
  const std::string named =
      "# pendula 1.1.0 sweep\n# model ode\n# vary coupling=0:1:3\n# measure lyapunov\n";
  // `says` is only a part of the expected message, enough to tell one refusal from another.
  const struct {
    const char* what;
    std::string text;
    const char* says;
  } cases[] = {
      {"empty", "", "no header row"},
      {"only naming lines", named, "no header row"},
      {"no varied value", "a,b\n1,2\n", "names no varied value"},
      {"another header", named + "coupling,period\n0,1\n", "line 5: the header row"},
      {"a row too short", named + "coupling,lyapunov\n0,0.1\n0.5\n", "line 7: has 1 fields"},
      {"a value of another point", named + "coupling,lyapunov\n0,0.1\n0.7,0.2\n",
       "line 7: the value \"0.7\" is not point 1's coupling"},
      {"not a number", named + "coupling,lyapunov\n0,x\n", "line 6: lyapunov \"x\""},
      {"cut", named + "coupling,lyapunov\n0,0.1\n0.5,0.2\n", "ends after 2 of the grid's 3"},
      {"a row more", named + "coupling,lyapunov\n0,1\n0.5,1\n1,1\n1,1\n", "line 9: goes on"},
      {"an unknown model", "# model quantum\ncoupling\n", "line 1: the model \"quantum\""},
      {"a bad vary", "# model ode\n# vary coupling=1:0\ncoupling\n", "line 2: --vary"},
      {"three varies",
       "# model ode\n# vary coupling=0:1:2\n# vary step-size=0.1:1:2\n# vary "
       "drive-amplitude=0:1:2\n# measure lyapunov\ncoupling\n",
       "once or twice"},
      {"an unknown measure", "# model ode\n# vary coupling=0:1:2\n# measure colour\ncoupling\n",
       "the measure \"colour\""},
      {"a long line", named + std::string(2 << 20, 'x'), "longer than"},
      {"no measure", "# model ode\n# vary coupling=0:1:2\ncoupling\n", "names no measure"},
      {"too many naming lines", "", "more lines name the run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string text = c.text;
    // This case's text is built here because it repeats a line: 100 notes stand before a header
    // and a row, more than the reader accepts.
    if (std::string(c.what) == "too many naming lines") {
      text.clear();
      for (int i = 0; i < 100; ++i) text += "# note " + std::to_string(i) + "\n";
      text += "coupling\n0\n";
    }
    writeFile(dir / "f.csv", text);
    try {
      const std::unique_ptr<SweepFileReader> reader = openSweepFile((dir / "f.csv").string());
      // Opening and reading share one try block, so a case passes whichever of the two refuses the
      // file. If neither throws, the failure below is recorded; an exception of another type is
      // not caught and fails the test.
      pointsOf(*reader);
      ADD_FAILURE() << "read";
    } catch (const SweepReadError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
      // The message has to stay on one line, even where it quotes text from the file.
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
}

TEST(SweepFileReader, ACutHdf5FileIsRefused) {
  TempDir dir;
  SweepOptions o;
  o.vary = {"coupling=0:0.4:3"};
  o.store = "100";
  o.measures = {"lyapunov", "section"};
  o.output = (dir / "m.h5").string();
  std::ostringstream errors;
  ASSERT_EQ(runSweepJob(o, errors), kSweepOk) << errors.str();
  const std::string bytes = readFile(dir / "m.h5");
  // The three lengths are an empty file, the 8 bytes of the HDF5 signature alone, and a file that
  // starts properly but lacks its second half.
  for (const std::size_t size : {std::size_t{0}, std::size_t{8}, bytes.size() / 2}) {
    SCOPED_TRACE(size);
    writeFile(dir / "cut.h5", bytes.substr(0, size));
    try {
      const std::unique_ptr<SweepFileReader> reader = openSweepFile((dir / "cut.h5").string());
      pointsOf(*reader);
      ADD_FAILURE() << "read";
    } catch (const SweepReadError& error) {
      // Only the file's name is required, since the wording may differ with the place of the cut.
      EXPECT_NE(std::string(error.what()).find("cut.h5"), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace pendula::lab

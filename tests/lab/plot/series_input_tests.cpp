// Reading the CSV files of collect and the .dat files: the values come back exactly,
// and every kind of bad input is one line naming the file and the line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <thread>

#include "lab/plot/series_input.h"
#include "plot_test_runs.h"
#include "test_support.h"

namespace pendula::lab {
namespace {

using pendula::testing::TempDir;
using pendula::testing::writeFile;

TEST(SeriesInput, ACsvOfCollectReadsBackEveryValueToTheBit) {
  TempDir dir;
  const Trajectory run =
      testing::referenceRun(testing::startParams(), testing::startState(), 3, 50);
  // csvOf prints the shortest decimal that reads back as the same float, which is why the columns
  // below can be compared for equality without a tolerance.
  writeFile(dir / "run.csv", testing::csvOf(run));
  const ReadResult<Trajectory> read = readCollectCsv((dir / "run.csv").string());
  ASSERT_TRUE(read.data) << read.error;
  EXPECT_EQ(read.data->step, run.step);
  EXPECT_EQ(read.data->time, run.time);
  EXPECT_EQ(read.data->rightAngle, run.rightAngle);
  EXPECT_EQ(read.data->rightVelocity, run.rightVelocity);
  EXPECT_EQ(read.data->leftAngle, run.leftAngle);
  EXPECT_EQ(read.data->leftVelocity, run.leftVelocity);
  // Three steps are ignored before the first row, so the first row stored is step 4.
  EXPECT_EQ(read.data->step.front(), 4);
  const ReadResult<SeriesFile> either = readSeriesFile((dir / "run.csv").string());
  ASSERT_TRUE(either.data) << either.error;
  EXPECT_EQ(either.data->trajectory->rightAngle, run.rightAngle);
  EXPECT_FALSE(either.data->angles);
  EXPECT_FALSE(either.data->header);
}

TEST(SeriesInput, ColumnsAreFoundByTheirNamesAndCrLfLineEndsAreAccepted) {
  TempDir dir;
  // The columns stand in reverse order and the first row counts 6 to 1, so a reader going by
  // position would take 6 as the step. Step comes last, so its name and its values are the ones
  // next to the CR, which must be stripped before they are matched or parsed.
  writeFile(dir / "swapped.csv",
            "left_velocity,left_angle,right_velocity,right_angle,time,step\r\n"
            "6,5,4,3,2,1\r\n-0.5,1e-3,0,7.25,0.04,2\r\n");
  const ReadResult<Trajectory> read = readCollectCsv((dir / "swapped.csv").string());
  ASSERT_TRUE(read.data) << read.error;
  EXPECT_EQ(read.data->step, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(read.data->time, (std::vector<float>{2, 0.04f}));
  EXPECT_EQ(read.data->rightAngle, (std::vector<float>{3, 7.25f}));
  EXPECT_EQ(read.data->leftAngle, (std::vector<float>{5, 1e-3f}));
  EXPECT_EQ(read.data->leftVelocity, (std::vector<float>{6, -0.5f}));
  EXPECT_TRUE(readSeriesFile((dir / "swapped.csv").string()).data->trajectory);
}

TEST(SeriesInput, ADatFileReadsItsPrintedFormsInOrder) {
  TempDir dir;
  // Sixteen angles fill two lines of eight; with a count that is no multiple of eight, datOf would
  // drop the rest and the size check below would fail.
  const std::vector<float> angles = {0, -1.5f, 3.1415927f, 1e-8f, -2.5e12f, 0.125f, 7, -0.0001f,
                                     1, 2,     3,          4,     5,        6,      7, 8};
  writeFile(dir / "r-pend.dat", testing::datOf(angles));
  const ReadResult<AngleSeries> read = readAngleFile((dir / "r-pend.dat").string());
  ASSERT_TRUE(read.data) << read.error;
  ASSERT_EQ(read.data->angle.size(), angles.size());
  // The tolerance scales with the angle, so the 0 at the front has none and must come back
  // exactly.
  for (std::size_t i = 0; i < angles.size(); ++i) {
    // The printed form keeps seven digits.
    EXPECT_NEAR(read.data->angle[i], angles[i], std::fabs(angles[i]) * 1e-6) << i;
  }
  const ReadResult<SeriesFile> either = readSeriesFile((dir / "r-pend.dat").string());
  ASSERT_TRUE(either.data) << either.error;
  EXPECT_FALSE(either.data->trajectory);
  EXPECT_EQ(either.data->angles->angle, read.data->angle);
}

TEST(SeriesInput, AnOdeDatFileReadsTheDoublesPrintedForms) {
  TempDir dir;
  // The ode model's .dat files print doubles, their exponent marked with D.
  writeFile(dir / "r-pend.dat",
            " 5.999053472427869D-02  .1199483010000504 -3.5D+12  2\r\n");
  const ReadResult<AngleSeries> read = readAngleFile((dir / "r-pend.dat").string());
  ASSERT_TRUE(read.data) << read.error;
  // The four forms are a D exponent, a fraction with no digit before the point, a negative value
  // with a positive exponent, and a whole number without a point.
  const std::vector<float> expected = {0.05999053472427869f, 0.1199483010000504f, -3.5e12f, 2};
  EXPECT_EQ(read.data->angle, expected);
}

TEST(SeriesInput, ACsvWithItsRunHeaderIsReadOnceSoAPipeServes) {
  TempDir dir;
  // 3000 rows make more text than the 64 KiB a Linux pipe holds by default, so the writer cannot
  // finish before the reader takes data and needs its own thread.
  const Trajectory run =
      testing::referenceRun(testing::startParams(), testing::startState(), 0, 3000);
  PendulumParams p = testing::startParams();
  p.coupling = 0.5f;
  const std::string text = testing::runHeaderOf(p) + testing::csvOf(run);
  const std::string path = (dir / "pipe.csv").string();
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // The writer blocks until the reader opens the FIFO, and ends the file by closing it.
  std::thread writer([&] {
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) return;
    // A write to a pipe may take part of the text, so the loop goes on from the count it returned.
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t wrote = ::write(fd, text.data() + at, text.size() - at);
      if (wrote <= 0) break;
      at += static_cast<std::size_t>(wrote);
    }
    ::close(fd);
  });
  // What is read from a FIFO is gone, so the header and the rows must come from one pass; opening
  // it a second time would wait for a writer that has left.
  const ReadResult<SeriesFile> read = readSeriesFile(path);
  // Joined before the first assertion: a failed ASSERT returns at once, and destroying a thread
  // that is still joinable ends the whole program.
  writer.join();
  ASSERT_TRUE(read.data) << read.error;
  EXPECT_EQ(read.data->trajectory->rightVelocity, run.rightVelocity);
  ASSERT_TRUE(read.data->header);
  EXPECT_EQ(read.data->header->model, LabModel::Ode);
  EXPECT_EQ(read.data->header->inputs.at("coupling"), 0.5);
  // Comment lines that are no run header are skipped as well.
  writeFile(dir / "noted.csv", "# my own notes\n#\n" + testing::csvOf(run));
  const ReadResult<SeriesFile> noted = readSeriesFile((dir / "noted.csv").string());
  ASSERT_TRUE(noted.data) << noted.error;
  EXPECT_FALSE(noted.data->header);
  EXPECT_EQ(noted.data->trajectory->step, run.step);
  // A valid run header with no column line after it gets its own message, apart from those for an
  // empty file and for a file without samples.
  writeFile(dir / "comments.csv", "# pendula 1.0 collect\n# model ode\n");
  EXPECT_EQ(readSeriesFile((dir / "comments.csv").string()).error,
            (dir / "comments.csv").string() + ": holds only comment lines");
}

TEST(SeriesInput, BadCsvFilesAreOneLineNamingTheFileAndTheLine) {
  TempDir dir;
  const std::string header = std::string(kCollectHeader) + "\n";
  struct Case {
    const char* what;
    std::string contents;
    std::string expected;  // the message after "<file>"
  };
  const std::vector<Case> cases = {
      {"empty file", "", ": the file is empty"},
      {"only the header", header, ": holds no samples"},
      {"missing column", "step,time,right_angle,left_angle,left_velocity\n1,2,3,4,5\n",
       ":1: no column \"right_velocity\""},
      {"column twice", "step,time,time,right_angle\n", ":1: the column \"time\" appears twice"},
      {"too few values", header + "1,0.02,1,2,3,4\n2,0.04,1,2,3\n",
       ":3: 5 values where the header names 6"},
      {"too many values", header + "1,0.02,1,2,3,4,5\n", ":2: 7 values where the header names 6"},
      {"not a number", header + "1,0.02,x1,2,3,4\n", ":2: right_angle: \"x1\" is not a number"},
      {"trailing text", header + "1,0.02,1,2,3,4 \n", ":2: left_velocity: \"4 \" is not a number"},
      {"NaN", header + "1,0.02,1,nan,3,4\n", ":2: right_velocity: \"nan\" is not a finite"},
      {"infinity", header + "1,0.02,1,2,-inf,4\n", ":2: left_angle: \"-inf\" is not a finite"},
      {"beyond float", header + "1,1e39,1,2,3,4\n", ":2: time: \"1e39\" is beyond the range"},
      {"empty value", header + "1,,1,2,3,4\n", ":2: time: an empty value"},
      {"bad step", header + "1.5,0.02,1,2,3,4\n", ":2: step \"1.5\" is not a whole number"},
      {"empty line", header + "1,0.02,1,2,3,4\n\n2,0.04,1,2,3,4\n", ":3: an empty line"},
      {"endless line", header + std::string(10000, '1'), ":2: the line is longer than 4096"},
  };
  for (const Case& c : cases) {
    const std::string path = (dir / "bad.csv").string();
    writeFile(path, c.contents);
    const ReadResult<Trajectory> read = readCollectCsv(path);
    EXPECT_FALSE(read.data) << c.what;
    // rfind with position 0 can match only at the start, so this checks a prefix; several expected
    // texts stop before the message ends.
    EXPECT_EQ(read.error.rfind(path + c.expected, 0), 0u) << c.what << ": " << read.error;
    EXPECT_EQ(read.error.find('\n'), std::string::npos) << c.what;
  }
}

TEST(SeriesInput, BadDatFilesAndMissingFilesAreRefusedWithTheirReason) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  writeFile(dir / "empty.dat", "");
  // Blank lines are no error in a .dat file, unlike in a CSV; this file fails because no value is
  // left.
  writeFile(dir / "blank.dat", " \r\n\r\n");
  writeFile(dir / "text.dat", " 1  2 \r\n 3 three \r\n");
  writeFile(dir / "nan.dat", " 1  2  NaN \r\n");
  // The length is given because the text holds NUL bytes, at which a plain C string would end.
  writeFile(dir / "binary.dat", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
  struct Case {
    std::string name;
    std::string expected;
  };
  // The byte that cannot be printed shows as a question mark in the message, and the quoted word
  // ends at the CR. In text.dat the values before the bad word are good, yet no data is returned.
  const std::vector<Case> cases = {
      {"missing.dat", ": cannot read: No such file or directory"},
      {"folder", ": cannot read: Is a directory"},
      {"empty.dat", ": holds no samples"},
      {"blank.dat", ": holds no samples"},
      {"text.dat", ":2: \"three\" is not a number"},
      {"nan.dat", ":1: \"NaN\" is not a finite number"},
      {"binary.dat", ":1: \"?PNG\" is not a number"},
  };
  for (const Case& c : cases) {
    const std::string path = (dir / c.name).string();
    const ReadResult<AngleSeries> read = readAngleFile(path);
    EXPECT_FALSE(read.data) << c.name;
    EXPECT_EQ(read.error.rfind(path + c.expected, 0), 0u) << c.name << ": " << read.error;
  }
  const ReadResult<Trajectory> csv = readCollectCsv((dir / "missing.csv").string());
  EXPECT_EQ(csv.error, (dir / "missing.csv").string() + ": cannot read: No such file or directory");
}

}  // namespace
}  // namespace pendula::lab

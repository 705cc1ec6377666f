// What a scientist reads from a sweep: the CSV's lines that name its run and its motion
// as a number, one value or a list of values varied, and the CSV on standard output.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lab/sweep/sweep_csv_rows.h"
#include "lab/sweep/sweep_job.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

// The lines of `text`, without the empty rest after the last line end.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1) {
    fields.push_back(line.substr(start, comma - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

TEST(SweepNamedFiles, TheCsvNamesItsRunBeforeItsHeaderRowAndWritesMotionsAsNumbers) {
  TempDir dir;
  const RunResult run = runPendula(
      dir.path(), {"sweep", "--model", "program", "--vary", "drive-amplitude=0:1.5:3",
                   "--right-friction", "0.2", "--ignore", "20", "--store", "150", "--measure",
                   "range,period", "--period-tolerance", "0.01", "--threads", "2", "-o", "n.csv"});
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::string text = readFile(dir / "n.csv");
  const std::string named = std::string("# pendula ") + PENDULA_VERSION +
                            " sweep\n"
                            "# model program\n"
                            "# integrator rk4, fixed step, float storage, float clock\n"
                            "# step-size 0.02\n"
                            "# right-friction 0.2\n"
                            "# drive-frequency 1\n"
                            "# left-friction 0.01\n"
                            "# coupling 0.2\n"
                            "# right-angle 0\n"
                            "# right-velocity 3\n"
                            "# left-angle 0\n"
                            "# left-velocity 0\n"
                            "# ignore 20\n"
                            "# store 150\n"
                            "# vary drive-amplitude=0:1.5:3\n"
                            "# measure range,period\n"
                            "# section 0\n"
                            "# period-tolerance 0.01\n";
  EXPECT_EQ(text.substr(0, named.size()), named);
  const std::vector<std::string> rows = linesOf(lab::testing::withoutRunLines(text));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0],
            "drive_amplitude,right_angle_min,right_angle_max,right_motion,left_angle_min,"
            "left_angle_max,left_motion,period");
  // Every field a number: the right pendulum goes over the top at the strongest drive
  // only (its angle covers more than a turn).
  const char* rightMotion[] = {"0", "0", "1"};
  for (int i = 0; i < 3; ++i) {
    const std::vector<std::string> fields = fieldsOf(rows[i + 1]);
    ASSERT_EQ(fields.size(), 8u) << rows[i + 1];
    EXPECT_EQ(fields[3], rightMotion[i]) << rows[i + 1];
    EXPECT_EQ(fields[6], "0") << rows[i + 1];
    const double span = std::stod(fields[2]) - std::stod(fields[1]);
    EXPECT_EQ(span > 2 * M_PI, fields[3] == "1") << rows[i + 1];
  }
}

// A run of one point is a sweep of COUNT 1, and a list is the sweeps of its values, in
// its order; its record verifies.
TEST(SweepNamedFiles, OneValueOrAListOfValuesIsVaried) {
  TempDir dir;
  const auto rowsOf = [&](const std::string& vary, const std::string& name) {
    const RunResult run = runPendula(dir.path(), {"sweep", "--vary", vary, "--store", "300",
                                                  "--measure", "lyapunov,range", "-o", name});
    EXPECT_EQ(run.status, 0) << vary << ": " << run.stderrText;
    return linesOf(lab::testing::withoutRunLines(readFile(dir / name)));
  };
  const std::vector<std::string> list = rowsOf("coupling=0.3,0.1", "list.csv");
  const std::vector<std::string> first = rowsOf("coupling=0.3:0.3:1", "first.csv");
  const std::vector<std::string> second = rowsOf("coupling=0.1", "second.csv");
  ASSERT_EQ(list.size(), 3u);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(list[1], first[1]);
  EXPECT_EQ(list[2], second[1]);
  EXPECT_EQ(list[1].rfind("0.3,", 0), 0u);

  const RunResult recorded =
      runPendula(dir.path(), {"sweep", "--vary", "coupling=0.3,0.1,0.2", "--store", "300",
                              "--measure", "lyapunov", "-o", "r.csv", "--record", "r.json"});
  ASSERT_EQ(recorded.status, 0) << recorded.stderrText;
  const RunResult verified = runPendula(dir.path(), {"verify", "r.json"});
  EXPECT_EQ(verified.status, 0) << verified.stdoutText << verified.stderrText;
  EXPECT_EQ(verified.stdoutText, "r.csv: identical\n");

  // A checkpoint knows an axis by its ends and count: a longer list is refused with it.
  const RunResult checkpointed =
      runPendula(dir.path(), {"sweep", "--vary", "coupling=0.3,0.1,0.2", "--measure", "lyapunov",
                              "-o", "c.csv", "--checkpoint", "c.checkpoint"});
  EXPECT_EQ(checkpointed.status, 2);
  EXPECT_NE(checkpointed.stderrText.find("--checkpoint"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "c.csv"));
}

TEST(SweepNamedFiles, DashWritesTheCsvToStandardOutput) {
  TempDir dir;
  const std::vector<std::string> sweep = {"sweep",    "--vary",    "drive-amplitude=0:1.5:4",
                                          "--store",  "200",       "--measure",
                                          "lyapunov", "--threads", "3"};
  std::vector<std::string> toFile = sweep, toStdout = sweep;
  toFile.insert(toFile.end(), {"-o", "f.csv"});
  toStdout.insert(toStdout.end(), {"-o", "-"});
  ASSERT_EQ(runPendula(dir.path(), toFile).status, 0);
  const RunResult streamed = runPendula(dir.path(), toStdout);
  ASSERT_EQ(streamed.status, 0) << streamed.stderrText;
  EXPECT_EQ(streamed.stdoutText, readFile(dir / "f.csv"));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"f.csv"});

  // A record reads its output back, which standard output cannot give.
  std::vector<std::string> recorded = toStdout;
  recorded.insert(recorded.end(), {"--record", "r.json"});
  const RunResult refused = runPendula(dir.path(), recorded);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.stdoutText, "");
  EXPECT_NE(refused.stderrText.find("--record"), std::string::npos) << refused.stderrText;
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"f.csv"});
}

}  // namespace
}  // namespace pendula::testing

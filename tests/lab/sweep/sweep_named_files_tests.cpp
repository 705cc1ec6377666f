// What a scientist reads from a sweep: the CSV's lines that name its run and its motion
// as a number, the HDF5 file's program, command line, model, units and dimension scales,
// one value or a list of values varied, and the CSV on standard output.
#include <gtest/gtest.h>
#include <hdf5.h>
#include <hdf5_hl.h>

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
  const std::vector<std::string> rows = linesOf(pendula::testing::withoutCommentLines(text));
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

// A text attribute of `owner`, fixed-length or variable.
std::string textAttribute(hid_t owner, const char* name) {
  if (H5Aexists(owner, name) <= 0) return "(none)";
  const hid_t attribute = H5Aopen(owner, name, H5P_DEFAULT);
  const hid_t type = H5Aget_type(attribute);
  std::string text(H5Tget_size(type), '\0');
  H5Aread(attribute, type, text.data());
  H5Tclose(type);
  H5Aclose(attribute);
  return text.substr(0, text.find('\0'));
}

// The HDF5 file names its run for h5py and xarray: the program and the canonical command
// line (the same for any thread count, so the bytes stay the same), the model, a unit on
// every dataset, and the grid values as the dimension scales of the grid's datasets.
TEST(SweepNamedFiles, TheHdf5FileNamesItsRunAndLabelsItsAxes) {
  TempDir dir;
  for (const char* threads : {"1", "3"}) {
    const RunResult run = runPendula(
        dir.path(), {"sweep", "--model", "program", "--vary", "drive-amplitude=0:1.5:3", "--vary",
                     "coupling=0.3,0.1", "--store", "200", "--measure", "lyapunov,range",
                     "--threads", threads, "-o", std::string("m") + threads + ".h5"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
  }
  EXPECT_TRUE(readFile(dir / "m1.h5") == readFile(dir / "m3.h5"));
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  const hid_t file = H5Fopen((dir / "m1.h5").c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  ASSERT_GE(file, 0);
  EXPECT_EQ(textAttribute(file, "program"), std::string("pendula ") + PENDULA_VERSION);
  EXPECT_EQ(textAttribute(file, "model"), "program");
  const std::string command = textAttribute(file, "command_line");
  EXPECT_EQ(command.rfind("pendula sweep --model program --step-size 0.02 ", 0), 0u) << command;
  EXPECT_NE(command.find(" --vary drive-amplitude=0:1.5:3 --vary coupling=0.3,0.1 "),
            std::string::npos)
      << command;
  EXPECT_EQ(command.find("--threads"), std::string::npos) << command;
  EXPECT_EQ(command.find("m1.h5"), std::string::npos) << command;
  EXPECT_EQ(textAttribute(file, "coupling_vary"), "coupling=0.3,0.1");

  const struct {
    const char* dataset;
    const char* units;
  } units[] = {{"lyapunov", "1/time"},
               {"right_angle_min", "rad"},
               {"right_motion", "0 oscillating, 1 rotating"},
               {"drive_amplitude", "rad/time^2"},
               {"coupling", "1/time^2"}};
  for (const auto& u : units) {
    const hid_t dataset = H5Dopen2(file, u.dataset, H5P_DEFAULT);
    ASSERT_GE(dataset, 0) << u.dataset;
    EXPECT_EQ(textAttribute(dataset, "units"), u.units) << u.dataset;
    H5Dclose(dataset);
  }
  // Each grid dataset's dimensions are labelled by the axes' own datasets, in order.
  const hid_t amplitude = H5Dopen2(file, "drive_amplitude", H5P_DEFAULT);
  const hid_t coupling = H5Dopen2(file, "coupling", H5P_DEFAULT);
  EXPECT_GT(H5DSis_scale(amplitude), 0);
  for (const char* name : {"lyapunov", "left_motion", "point_overflowed"}) {
    const hid_t dataset = H5Dopen2(file, name, H5P_DEFAULT);
    EXPECT_GT(H5DSis_attached(dataset, amplitude, 0), 0) << name;
    EXPECT_GT(H5DSis_attached(dataset, coupling, 1), 0) << name;
    EXPECT_EQ(H5DSis_attached(dataset, coupling, 0), 0) << name;
    H5Dclose(dataset);
  }
  std::vector<float> values(2);
  H5Dread(coupling, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
  EXPECT_EQ(values, (std::vector<float>{0.3f, 0.1f}));
  H5Dclose(amplitude);
  H5Dclose(coupling);
  H5Fclose(file);
}

// A run of one point is a sweep of COUNT 1, and a list is the sweeps of its values, in
// its order; its record verifies.
TEST(SweepNamedFiles, OneValueOrAListOfValuesIsVaried) {
  TempDir dir;
  const auto rowsOf = [&](const std::string& vary, const std::string& name) {
    const RunResult run = runPendula(dir.path(), {"sweep", "--vary", vary, "--store", "300",
                                                  "--measure", "lyapunov,range", "-o", name});
    EXPECT_EQ(run.status, 0) << vary << ": " << run.stderrText;
    return linesOf(pendula::testing::withoutCommentLines(readFile(dir / name)));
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

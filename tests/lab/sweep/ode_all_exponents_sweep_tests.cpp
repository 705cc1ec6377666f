// `pendula sweep --model ode --measure spectrum`: its columns and datasets, the same
// bytes for any thread count and kernel, exponents that keep the flow's volume
// contraction and the largest exponent's column, a record that verifies, a checkpoint
// that resumes, and the program model refused.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lab/sweep/ode_sweep_runs.h"
#include "lab/sweep/replot/sweep_file_reader.h"
#include "lab/sweep/run/point_result_bytes.h"
#include "lab/sweep/sweep_job.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kChaotic = {"--right-friction",  ".5",  "--coupling", ".2",
                                           "--drive-frequency", ".73", "--ignore",   "20000"};

std::vector<std::string> sweepArguments(const std::vector<std::string>& more) {
  return odeSweepArguments(kChaotic, more);
}

// The header row and the rows of a CSV without its # lines.
std::vector<std::vector<std::string>> rowsOf(const std::string& csv) {
  std::istringstream lines(withoutCommentLines(csv));
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(cells(line));
  return rows;
}

TEST(OdeSpectrumSweep, TheColumnsFollowTheOthersAndHoldTheExponents) {
  TempDir dir;
  const RunResult run = runPendula(
      dir.path(), sweepArguments({"--vary", "drive-amplitude=1.15,1.5", "--store", "400000",
                                  "--measure", "spectrum,lyapunov,period", "-o", "s.csv"}));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const auto rows = rowsOf(readFile(dir / "s.csv"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"drive_amplitude", "lyapunov", "period", "lyapunov1",
                                      "lyapunov2", "lyapunov3", "lyapunov4", "kaplan_yorke"}));
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& row = rows[i];
    ASSERT_EQ(row.size(), 8u);
    SCOPED_TRACE("drive amplitude " + row[0]);
    // The first vector is the largest exponent's tangent: the same text.
    EXPECT_EQ(row[3], row[1]);
    const double l[4] = {doubleOf(row[3]), doubleOf(row[4]), doubleOf(row[5]), doubleOf(row[6])};
    EXPECT_NEAR(l[0] + l[1] + l[2] + l[3], -(0.5 + 0.01), 1e-3);
    const double dimension = doubleOf(row[7]);
    if (row[0] == "1.5") {
      EXPECT_NEAR(l[0], 0.17, 0.03);
      EXPECT_GT(dimension, 1);
      EXPECT_LT(dimension, 4);
    } else {
      EXPECT_LT(l[0], 0);
      EXPECT_EQ(dimension, 0);
    }
  }
}

TEST(OdeSpectrumSweep, TheSameBytesForAnyThreadsAndEveryKernel) {
  const std::vector<std::string> grid = {"--vary",    "drive-amplitude=0.05:1.5:13",
                                         "--vary",    "left-friction=0.01:0.3:3",
                                         "--store",   "1500",
                                         "--measure", "range,lyapunov,spectrum,period"};
  expectTheSameBytesForAnyThreadsAndEveryKernel(kChaotic, grid);
}

// The HDF5 file holds a dataset of each column over the grid, which its reader gives
// back with the CSV's values.
TEST(OdeSpectrumSweep, TheHdf5DatasetsHoldTheCsvsValues) {
  TempDir dir;
  for (const char* name : {"m.csv", "m.h5"}) {
    const RunResult run = runPendula(
        dir.path(),
        sweepArguments({"--vary", "drive-amplitude=1:1.5:3", "--vary", "left-friction=0.01:0.3:2",
                        "--store", "2000", "--measure", "spectrum", "-o", name}));
    ASSERT_EQ(run.status, 0) << run.stderrText;
  }
  std::vector<lab::PointResult> fromCsv, fromHdf5;
  for (auto [name, into] : {std::pair{"m.csv", &fromCsv}, std::pair{"m.h5", &fromHdf5}}) {
    const auto reader = lab::openSweepFile((dir / name).string());
    EXPECT_TRUE(reader->settings().measures.spectrum) << name;
    EXPECT_FALSE(reader->settings().measures.lyapunov) << name;
    reader->readPoints([into](std::int64_t, std::span<const lab::PointResult> points) {
      into->insert(into->end(), points.begin(), points.end());
    });
  }
  ASSERT_EQ(fromCsv.size(), 6u);
  ASSERT_EQ(fromHdf5.size(), 6u);
  for (std::size_t i = 0; i < fromCsv.size(); ++i) {
    EXPECT_TRUE(fromHdf5[i].hasSpectrum) << i;
    EXPECT_EQ(fromHdf5[i].spectrum, fromCsv[i].spectrum) << i;
    EXPECT_EQ(fromHdf5[i].kaplanYorke, fromCsv[i].kaplanYorke) << i;
    EXPECT_NE(fromCsv[i].spectrum[0], 0) << i;
  }
}

TEST(OdeSpectrumSweep, ARecordOfASpectrumSweepVerifies) {
  TempDir dir;
  const RunResult run = runPendula(
      dir.path(), sweepArguments({"--vary", "drive-amplitude=0.5:1.5:6", "--store", "1000",
                                  "--measure", "spectrum", "-o", "p.h5", "--record", "p.json"}));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_NE(readFile(dir / "p.json").find("\"spectrum\""), std::string::npos);
  const RunResult verified = runPendula(dir.path(), {"verify", "p.json"});
  EXPECT_EQ(verified.status, 0) << verified.stdoutText << verified.stderrText;
  EXPECT_NE(verified.stdoutText.find("p.h5: identical"), std::string::npos) << verified.stdoutText;
}

TEST(OdeSpectrumSweep, TheProgramModelIsRefusedInOneLine) {
  TempDir dir;
  const RunResult run =
      runPendula(dir.path(), {"sweep", "--model", "program", "--vary", "coupling=0:1:3",
                              "--measure", "range,spectrum", "-o", "x.csv"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.stderrText,
            "Pendula: --measure spectrum is of the ode model: its four tangents follow the "
            "double step; give --model ode\n");
  EXPECT_TRUE(namesIn(dir.path()).empty());
}

lab::SweepOptions checkpointed(const fs::path& output, const fs::path& checkpoint) {
  lab::SweepOptions o;
  o.model = "ode";
  o.vary = {"drive-amplitude=0:1.5:6", "coupling=0:0.3:4"};
  o.store = "300";
  o.measures = {"spectrum", "range"};
  o.output = output.string();
  o.checkpoint = checkpoint.string();
  o.checkpointEvery = "0";  // a record after every round
  o.threads = "2";
  o.blockPoints = 3;  // eight rounds
  return o;
}

int sweep(const lab::SweepOptions& o, std::string* said = nullptr) {
  std::ostringstream errors;
  const int status = lab::runSweepJob(o, errors);
  if (said) *said = errors.str();
  return status;
}

TEST(OdeSpectrumSweep, StoppedAndResumedGivesTheBytesOfOneRun) {
  for (const char* output : {"map.csv", "map.h5"}) {
    SCOPED_TRACE(output);
    TempDir dir;
    lab::SweepOptions whole = checkpointed(dir / (std::string("whole-") + output), dir / "unused");
    whole.checkpoint.reset();
    ASSERT_EQ(sweep(whole), lab::kSweepOk);

    lab::SweepOptions first = checkpointed(dir / output, dir / "sweep.checkpoint");
    first.afterRound = [](std::int64_t done) {
      if (done == 9) std::raise(SIGINT);
    };
    ASSERT_EQ(sweep(first), 128 + SIGINT);
    ASSERT_TRUE(fs::exists(dir / "sweep.checkpoint"));
    // The same sweep without the spectrum does not take its points.
    lab::SweepOptions other = checkpointed(dir / "other.csv", dir / "sweep.checkpoint");
    other.measures = {"range"};
    std::string said;
    EXPECT_EQ(sweep(other, &said), lab::kSweepUsage);
    EXPECT_NE(said.find("belongs to a sweep with other arguments"), std::string::npos) << said;

    lab::SweepOptions again = checkpointed(dir / output, dir / "sweep.checkpoint");
    std::int64_t firstRound = -1;
    again.afterRound = [&](std::int64_t done) {
      if (firstRound < 0) firstRound = done;
    };
    ASSERT_EQ(sweep(again, &said), lab::kSweepOk) << said;
    EXPECT_EQ(firstRound, 12);
    EXPECT_TRUE(readFile(dir / output) == readFile(dir / (std::string("whole-") + output)));
  }
}

// Results travel between processes and into checkpoints as bytes: a spectrum is kept
// after the section rows where the flags say so, and a result without one has the
// bytes results had before there was a spectrum.
TEST(OdeSpectrumSweep, ResultBytesKeepTheSpectrumAndTheOldLayout) {
  lab::PointResult plain;
  plain.lyapunov = 0.25;
  plain.right = {-1, 2};
  plain.sections.push_back({3, 0.5, 0.1, 0.2, 0.3, 0.4});
  lab::PointResult withSpectrum = plain;
  withSpectrum.hasSpectrum = true;
  withSpectrum.spectrum = {0.17, -0.05, -0.2, -0.43};
  withSpectrum.kaplanYorke = 2.6;
  lab::PointResult overflowed = lab::overflowedPoint();
  const std::vector<lab::PointResult> results = {plain, withSpectrum, overflowed};
  std::vector<std::byte> bytes;
  lab::appendResultBytes(results, bytes);
  const std::vector<lab::PointResult> back = lab::resultsFromBytes(bytes);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_FALSE(back[0].hasSpectrum);
  EXPECT_TRUE(back[1].hasSpectrum);
  EXPECT_EQ(back[1].spectrum, withSpectrum.spectrum);
  EXPECT_EQ(back[1].kaplanYorke, withSpectrum.kaplanYorke);
  EXPECT_EQ(back[1].sections.size(), 1u);
  EXPECT_TRUE(back[2].overflowed);
  std::vector<std::byte> plainBytes, spectrumBytes;
  lab::appendResultBytes(std::span(&plain, 1), plainBytes);
  lab::appendResultBytes(std::span(&withSpectrum, 1), spectrumBytes);
  // The old layout: a flag byte of 0 or 1 and no more than the section rows.
  EXPECT_EQ(plainBytes[0], std::byte{0});
  EXPECT_EQ(spectrumBytes.size(), plainBytes.size() + 5 * sizeof(double));
  // Flags no writer sets are refused.
  std::vector<std::byte> foreign = plainBytes;
  foreign[0] = std::byte{4};
  EXPECT_THROW(lab::resultsFromBytes(foreign), std::runtime_error);
  // A spectrum cut short is refused.
  spectrumBytes.resize(spectrumBytes.size() - 8);
  EXPECT_THROW(lab::resultsFromBytes(spectrumBytes), std::runtime_error);
}

}  // namespace
}  // namespace pendula::testing

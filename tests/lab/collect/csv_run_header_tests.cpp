// A collection's CSV names its run in comment lines before its header row, and its record
// keeps those lines, so that the record verifies under a later version of the program
// and a record from before the comment lines still reproduces its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lab/record/sha256.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

// Built from the version macro, so a new version needs no change here. The line break is part of
// it, and ARecordOfAnEarlierVersionStillVerifies relies on that when it cuts the line off by its
// size.
const std::string kVersionLine = std::string("# pendula ") + PENDULA_VERSION + " collect\n";

// The comment lines at the start of a CSV.
std::string commentLines(const std::string& csv) {
  // The comment lines are a prefix, so the difference of the two sizes is their length: 100 bytes
  // with 70 left after stripping give the first 30.
  return csv.substr(0, csv.size() - withoutCommentLines(csv).size());
}

// The two models print numbers in their own forms: the program model gives .02 and turns 0.1 into
// .1, the ode model gives 0.02 and turns 1e-9 into 1e-09. The integrator line belongs to the ode
// model, and the tolerance and section lines stand only where a case sets them. The number of
// stored samples is not in the header.
TEST(CsvRunHeader, NamesTheModelHowItAdvancedAndEveryInputInTheRecordsForms) {
  struct Case {
    std::vector<std::string> options;
    std::string header;
  } cases[] = {
      {{"--model", "program", "--coupling", "0.1", "--ignore", "7"},
       kVersionLine +
           "# model program\n# step-size .02\n# right-angle 0\n# right-velocity 3\n"
           "# right-friction .01\n# drive-amplitude 1\n# drive-frequency 1\n# left-angle 0\n"
           "# left-velocity 0\n# left-friction .01\n# coupling .1\n# ignore 7\n# every 1\n"},
      {{"--model", "ode", "--step-size", "0.015625", "--every", "3", "--left-angle", "-2.5"},
       kVersionLine +
           "# model ode\n# integrator rk4\n# step-size 0.015625\n# right-angle 0\n"
           "# right-velocity 3\n# right-friction 0.01\n# drive-amplitude 1\n"
           "# drive-frequency 1\n# left-angle -2.5\n# left-velocity 0\n# left-friction 0.01\n"
           "# coupling 0.2\n# ignore 0\n# every 3\n"},
      {{"--model", "ode", "--integrator", "dopri5", "--tolerance", "1e-9", "--section", "1.5"},
       kVersionLine +
           "# model ode\n# integrator dopri5\n# tolerance 1e-09\n# step-size 0.02\n"
           "# right-angle 0\n# right-velocity 3\n# right-friction 0.01\n# drive-amplitude 1\n"
           "# drive-frequency 1\n# left-angle 0\n# left-velocity 0\n# left-friction 0.01\n"
           "# coupling 0.2\n# ignore 0\n# every 1\n# section 1.5\n"},
      {{"--model", "program", "--section", "0"},
       kVersionLine +
           "# model program\n# step-size .02\n# right-angle 0\n# right-velocity 3\n"
           "# right-friction .01\n# drive-amplitude 1\n# drive-frequency 1\n# left-angle 0\n"
           "# left-velocity 0\n# left-friction .01\n# coupling .2\n# ignore 0\n# every 1\n"
           "# section 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    TempDir dir;
    std::vector<std::string> arguments = {"collect",    "--store", "400",  "--no-left",
                                          "--no-right", "--csv",   "s.csv"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const RunResult result = runPendula(dir.path(), arguments);
    ASSERT_EQ(result.status, 0) << result.stderrText;
    const std::string csv = readFile(dir / "s.csv");
    // The whole block is compared, so an added, missing or reordered line fails, and the column
    // row must follow it directly.
    EXPECT_EQ(commentLines(csv), c.header);
    EXPECT_EQ(withoutCommentLines(csv).rfind(
                  "step,time,right_angle,right_velocity,left_angle,left_velocity\n", 0),
              0u);
  }
}

// The .dat files equal the dialogs' files byte for byte: no comment line ever.
TEST(CsvRunHeader, TheDatFilesCarryNoCommentLines) {
  TempDir dir;
  const RunResult result = runPendula(dir.path(), {"collect", "--store", "16"});
  ASSERT_EQ(result.status, 0) << result.stderrText;
  for (const char* name : {"l-pend.dat", "r-pend.dat"}) {
    const std::string dat = readFile(dir / name);
    EXPECT_EQ(dat.find('#'), std::string::npos) << name;
    // Eight samples make a line, so 16 samples give 16 / 8 = 2 lines in each file.
    EXPECT_EQ(std::count(dat.begin(), dat.end(), '\n'), 2) << name;
  }
}

// pendula plot reads a CSV past its comment lines, and tells it from a .dat file.
TEST(CsvRunHeader, PlotReadsPastTheCommentLines) {
  TempDir dir;
  // A single CSV of section points serves both kinds of plot, so each reader has to get past the
  // same comment lines, the section line among them.
  const RunResult collected =
      runPendula(dir.path(), {"collect", "--no-left", "--no-right", "--csv", "s.csv", "--section",
                              "0", "--store", "3000"});
  ASSERT_EQ(collected.status, 0) << collected.stderrText;
  for (const char* kind : {"time", "section"}) {
    SCOPED_TRACE(kind);
    const RunResult plotted =
        runPendula(dir.path(), {"plot", kind, "s.csv", "--model", "ode", "-o", "p.png"});
    EXPECT_EQ(plotted.status, 0) << plotted.stderrText;
    EXPECT_EQ(readFile(dir / "p.png").substr(0, 4), "\x89PNG");
  }
}

// A finished run with its CSV and record. The tests alter the record in memory, write it back with
// or without a new CSV, and ask verify what it makes of them.
class CsvRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    const RunResult result =
        runPendula(dir_.path(), {"collect", "--model", "ode", "--store", "200", "--no-left",
                                 "--no-right", "--csv", "s.csv", "--record", "run.json"});
    // A fatal failure in SetUp keeps the test body from running, so no test works on a missing
    // record.
    ASSERT_EQ(result.status, 0) << result.stderrText;
    record_ = nlohmann::json::parse(readFile(dir_ / "run.json"));
  }

  // Writes the CSV as `csv` and the record with its hash and size.
  void rewrite(const std::string& csv) {
    // The file and its hash and size in the record change together, so verify finds the two in
    // agreement. Any other change to record_ must be made before this call, which writes it out.
    // Index 0 is the CSV because the run has no .dat files.
    writeFile(dir_ / "s.csv", csv);
    lab::Sha256 hash;
    hash.update(csv);
    record_["outputs"][0]["sha256"] = hash.hexDigest();
    record_["outputs"][0]["bytes"] = csv.size();
    writeFile(dir_ / "run.json", record_.dump(2));
  }

  // Reads run.json from the directory, not record_: a change in memory counts only once it has
  // been written.
  RunResult verify() { return runPendula(dir_.path(), {"verify", "run.json"}); }

  TempDir dir_;
  nlohmann::json record_;
};

TEST_F(CsvRecord, TheRecordKeepsTheCommentLinesItsCsvStartsWith) {
  std::string lines;
  // The record holds each line without its line break, so the break is put back before the
  // comparison with the file.
  for (const auto& line : record_["csv_header"]) lines += line.get<std::string>() + "\n";
  EXPECT_EQ(lines, commentLines(readFile(dir_ / "s.csv")));
  EXPECT_EQ(lines.rfind(kVersionLine, 0), 0u);
}

// Record and file both name version 0.9.0, while the program that runs again has its own version.
// The files can be identical only if the first line is taken from the record.
TEST_F(CsvRecord, ARecordOfAnEarlierVersionStillVerifies) {
  const std::string earlier = "# pendula 0.9.0 collect";
  record_["csv_header"][0] = earlier;
  // The size of kVersionLine includes its line break, so the old line goes whole and the rest of
  // the CSV stays as it was.
  rewrite(earlier + "\n" + readFile(dir_ / "s.csv").substr(kVersionLine.size()));
  const RunResult result = verify();
  EXPECT_EQ(result.status, 0) << result.stdoutText << result.stderrText;
  EXPECT_EQ(result.stdoutText, "s.csv: identical\n");
}

TEST_F(CsvRecord, ARecordFromBeforeTheCommentLinesReproducesItsFile) {
  // Without the key the run has to produce a CSV that begins at its column row, as the stripped
  // file does.
  record_.erase("csv_header");
  rewrite(withoutCommentLines(readFile(dir_ / "s.csv")));
  const RunResult result = verify();
  EXPECT_EQ(result.status, 0) << result.stdoutText << result.stderrText;
  EXPECT_EQ(result.stdoutText, "s.csv: identical\n");
}

TEST_F(CsvRecord, CommentLinesThatAreNoneAreRefused) {
  // In turn: a text instead of a list, an entry that is no text, a line without the leading "# ",
  // an entry whose line break would bring in a second line, and an entry of 302 characters.
  const nlohmann::json bad[] = {
      "# model ode",
      nlohmann::json::array({"# model ode", 7}),
      nlohmann::json::array({"model ode"}),
      nlohmann::json::array({"# model ode\nstep,time"}),
      nlohmann::json::array({std::string("# ") + std::string(300, 'x')}),
  };
  for (const nlohmann::json& header : bad) {
    SCOPED_TRACE(header.dump());
    record_["csv_header"] = header;
    // Only the record is written, not through rewrite(): the CSV, its hash and its size stay
    // right, so the header is the one thing to object to.
    writeFile(dir_ / "run.json", record_.dump(2));
    const RunResult result = verify();
    // Status 2 means that the record itself was refused; a file that differs gives 1.
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.stderrText.find("the run record is not usable"), std::string::npos)
        << result.stderrText;
    EXPECT_NE(result.stderrText.find("csv_header"), std::string::npos) << result.stderrText;
  }
}

}  // namespace
}  // namespace pendula::testing

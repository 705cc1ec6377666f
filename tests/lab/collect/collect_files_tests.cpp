// `pendula collect` as a script meets it: the CSV of the whole state, its rows per
// sample, every K-th and at the drive's section; refused command lines; and the faults
// that must leave no file under its final name.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "main/pendulum_model.h"
#include "scenarios/spawned_process.h"
#include "services/runtime/number_forms.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

namespace fs = std::filesystem;

// The reference run of the model from its start-up values with a chosen drive
// frequency: halfStep and sixthStep as a restart derives them, the time running on.
class Reference {
 public:
  // expectSameState compares without tolerance, so these quotients are formed in long double and
  // rounded to single just once; another order of rounding could change the last bit and, step by
  // step, the whole run.
  explicit Reference(float driveFrequency = 1.0f) {
    setDefaults(params_, state_);
    params_.driveFrequency = driveFrequency;
    params_.halfStep = storeSingle(static_cast<long double>(params_.stepSize) / 2);
    params_.sixthStep = storeSingle(static_cast<long double>(params_.stepSize) / 6);
  }
  // rk4Step works with the time at the start of the step, and the time moves on only afterwards.
  // The reference returned is to the live state, which the next call overwrites; run() keeps
  // copies.
  const SimState& step() {
    rk4Step(params_, state_);
    state_.time = storeSingle(static_cast<long double>(state_.time) + params_.stepSize);
    return state_;
  }
  // The states after steps 1 ... count.
  std::vector<SimState> run(int count) {
    // Each call goes on from where the last one stopped: run(5) and then run(43) returns the
    // states after steps 6 to 48. Within one result, index i holds the state i + 1 steps on, which
    // is why the tests subtract 1 from a step number.
    std::vector<SimState> states;
    for (int i = 0; i < count; ++i) states.push_back(step());
    return states;
  }

 private:
  PendulumParams params_;
  SimState state_;
};

struct Row {
  long long step;
  float time, rightAngle, rightVelocity, leftAngle, leftVelocity;
};

// The rows of a CSV after its header, which must be the expected one.
std::vector<Row> rowsOf(const std::string& csv) {
  std::istringstream lines(withoutCommentLines(csv));
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "step,time,right_angle,right_velocity,left_angle,left_velocity");
  std::vector<Row> rows;
  while (std::getline(lines, line)) {
    // strtoll and strtof leave the pointer on the first character they did not read. That must be
    // a comma before each of the five floats and the end of the line after the last, so an extra
    // column, a stray CR or a malformed number is reported with its line.
    Row row{};
    char* at = line.data();
    row.step = std::strtoll(at, &at, 10);
    for (float* value :
         {&row.time, &row.rightAngle, &row.rightVelocity, &row.leftAngle, &row.leftVelocity}) {
      EXPECT_EQ(*at, ',') << line;
      *value = std::strtof(at + 1, &at);
    }
    EXPECT_EQ(*at, '\0') << line;
    rows.push_back(row);
  }
  return rows;
}

// Exact equality on purpose: the CSV has to print enough digits for strtof to give back the very
// float the model held. The section rows, which are computed between steps, are compared with
// tolerances instead.
void expectSameState(const Row& row, const SimState& state) {
  EXPECT_EQ(row.time, state.time);
  EXPECT_EQ(row.rightAngle, state.rightAngle);
  EXPECT_EQ(row.rightVelocity, state.rightVelocity);
  EXPECT_EQ(row.leftAngle, state.leftAngle);
  EXPECT_EQ(row.leftVelocity, state.leftVelocity);
}

// The files left in a directory (the captured output streams are gone by then).
std::vector<std::string> filesIn(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no particular order, so the names are sorted before they are compared
  // with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// The first newline must also be the last character, which allows exactly one finished line. The
// check for empty text comes first because size() - 1 would wrap round on it; ASSERT leaves only
// this helper, and the calling test runs on.
void expectOneLine(const RunResult& result, const std::string& fragment) {
  EXPECT_EQ(result.stdoutText, "");
  ASSERT_FALSE(result.stderrText.empty());
  EXPECT_EQ(result.stderrText.find('\n'), result.stderrText.size() - 1) << result.stderrText;
  EXPECT_EQ(result.stderrText.rfind("Pendula: ", 0), 0u) << result.stderrText;
  EXPECT_NE(result.stderrText.find(fragment), std::string::npos) << result.stderrText;
}

// The subcommand and the model go in front of the options. The program model is named each time
// because its steps are the ones Reference repeats.
std::vector<std::string> collect(std::vector<std::string> options) {
  options.insert(options.begin(), {"collect", "--model", "program"});
  return options;
}

TEST(CollectCsv, RowsHoldTheWholeStateOfEverySampleAndItsAnglesEqualTheDatFiles) {
  TempDir dir;
  const RunResult result =
      runPendula(dir.path(), collect({"--ignore", "5", "--store", "43", "--csv", "s.csv"}));
  ASSERT_EQ(result.status, 0) << result.stderrText;
  Reference reference;
  // The five transient steps are taken and their states dropped. The rows count from 1 after the
  // transient, so row 1 carries the state, and the time, of the sixth step.
  reference.run(5);
  const std::vector<SimState> states = reference.run(43);
  const std::vector<Row> rows = rowsOf(readFile(dir / "s.csv"));
  ASSERT_EQ(rows.size(), 43u);
  std::string right, left;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].step, static_cast<long long>(i + 1));
    expectSameState(rows[i], states[i]);
    // The .dat files hold the same angles, eight printed forms a line.
    right += printedForm(rows[i].rightAngle);
    left += printedForm(rows[i].leftAngle);
    // True at i = 7, 15, ... 39, so 43 samples make five full lines and leave three values over.
    if (i % 8 == 7) {
      right += "\r\n";
      left += "\r\n";
    }
  }
  // Cuts off those three values: a .dat file holds only complete lines of eight. Had there been no
  // newline at all, npos + 1 would be 0 and the expected file empty.
  right.resize(right.rfind('\n') + 1);
  left.resize(left.rfind('\n') + 1);
  EXPECT_EQ(readFile(dir / "r-pend.dat"), right);
  EXPECT_EQ(readFile(dir / "l-pend.dat"), left);
}

TEST(CollectCsv, EveryKeepsEveryKthSample) {
  TempDir dir;
  const RunResult result = runPendula(
      dir.path(), collect({"--store", "40", "--every", "7", "--csv", "s.csv", "--no-left"}));
  ASSERT_EQ(result.status, 0) << result.stderrText;
  const std::vector<SimState> states = Reference().run(40);
  const std::vector<Row> rows = rowsOf(readFile(dir / "s.csv"));
  // 40 / 7 gives 5 whole groups: the rows are steps 7, 14, 21, 28 and 35, and the five steps after
  // that give no row.
  ASSERT_EQ(rows.size(), 5u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].step, static_cast<long long>(7 * (i + 1)));
    expectSameState(rows[i], states[7 * (i + 1) - 1]);
  }
  // Leaving out the left file takes nothing from the CSV, whose rows above still hold the left
  // angle and velocity.
  EXPECT_FALSE(fs::exists(dir / "l-pend.dat"));
  EXPECT_TRUE(fs::exists(dir / "r-pend.dat"));
}

TEST(CollectCsv, ASectionWhoseStepDividesTheDrivePeriodLandsOnTheSteps) {
  // The drive period 2 pi / omega is 1 time unit, 50 steps of .02.
  TempDir dir;
  const RunResult result =
      runPendula(dir.path(), collect({"--drive-frequency", "6.2831853", "--store", "420",
                                      "--section", "--csv", "s.csv", "--no-left", "--no-right"}));
  ASSERT_EQ(result.status, 0) << result.stderrText;
  const std::vector<SimState> states = Reference(6.2831853f).run(420);
  const std::vector<Row> rows = rowsOf(readFile(dir / "s.csv"));
  // 420 steps hold 8 full periods of 50, and the ninth crossing would come at step 450. The start
  // at time 0 gives no row, though its phase is 0 too; the first is at step 50.
  ASSERT_EQ(rows.size(), 8u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const long long step = 50 * static_cast<long long>(i + 1);
    EXPECT_EQ(rows[i].step, step);
    const SimState& at = states[step - 1];
    // Within the float rounding of the time, not a step away (a step moves the angle
    // by about .06).
    EXPECT_NEAR(rows[i].time, at.time, 1e-5);
    EXPECT_NEAR(rows[i].rightAngle, at.rightAngle, 1e-4);
    EXPECT_NEAR(rows[i].rightVelocity, at.rightVelocity, 1e-4);
    EXPECT_NEAR(rows[i].leftAngle, at.leftAngle, 1e-4);
    EXPECT_NEAR(rows[i].leftVelocity, at.leftVelocity, 1e-4);
  }
}

TEST(CollectCsv, ASectionBetweenStepsIsInterpolatedAtThePhase) {
  // Omega 1: the phase pi is passed at t = pi, 3 pi, 5 pi, ..., between steps of .02.
  TempDir dir;
  const RunResult result = runPendula(
      dir.path(), collect({"--store", "2000", "--section=3.14159265", "--csv", "s.csv"}));
  ASSERT_EQ(result.status, 0) << result.stderrText;
  const std::vector<SimState> states = Reference().run(2000);
  const std::vector<Row> rows = rowsOf(readFile(dir / "s.csv"));
  ASSERT_EQ(rows.size(), 6u);  // 2000 steps reach t = 40, past 11 pi
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    // For i = 0 this is pi and for i = 5 it is 11 pi, about 34.56. The next, 13 pi, is about 40.84
    // and lies beyond the run's end at 40.
    const double crossing = 3.14159265358979 * (2 * static_cast<double>(i) + 1);
    EXPECT_NEAR(rows[i].time, crossing, 1e-5);
    // The nearer step, and a state between the two steps around the crossing.
    const long long nearest = std::llround(crossing / 0.02);
    // One step either way is allowed because the program's time is a sum of rounded floats, which
    // may put a crossing near the middle of a step on the other side.
    EXPECT_LE(std::llabs(rows[i].step - nearest), 1);
    // For the first crossing, pi / 0.02 is 157.08, so before is 157. The states after steps 157
    // and 158, at times 3.14 and 3.16, stand at indexes 156 and 157.
    const long long before = static_cast<long long>(std::floor(crossing / 0.02));
    const SimState& a = states[before - 1];
    const SimState& b = states[before];
    // The angle may rise or fall over the step, hence min and max; the 1e-6 leaves room for
    // rounding the interpolated value to a float.
    EXPECT_GE(rows[i].rightAngle, std::min(a.rightAngle, b.rightAngle) - 1e-6f);
    EXPECT_LE(rows[i].rightAngle, std::max(a.rightAngle, b.rightAngle) + 1e-6f);
    EXPECT_GE(rows[i].leftAngle, std::min(a.leftAngle, b.leftAngle) - 1e-6f);
    EXPECT_LE(rows[i].leftAngle, std::max(a.leftAngle, b.leftAngle) + 1e-6f);
  }
}

TEST(CollectPlot, DrawsTheRunItJustWroteFromTheCsvOrTheDatFile) {
  TempDir dir;
  struct Case {
    std::vector<std::string> arguments;
    std::string picture;
    std::string signature;
  };
  // The cases share one directory, so the second meets the r-pend.dat and l-pend.dat the first one
  // wrote; --force lets it replace them. In the signature of the PNG the hex escape ends at the P,
  // which is no hex digit.
  const std::vector<Case> cases = {
      {{"collect", "--model", "program", "--store", "500", "--csv", "run.csv", "--plot", "run.png",
        "--force"},
       "run.png",
       "\x89PNG"},
      {{"collect", "--model", "program", "--store", "3000", "--csv", "s.csv", "--section", "--plot",
        "s.svg", "--force"},
       "s.svg",
       "<?xml"},
      {{"collect", "--model", "program", "--store", "500", "--no-left", "--plot", "r.pdf",
        "--force"},
       "r.pdf",
       "%PDF"},
  };
  for (const Case& c : cases) {
    const RunResult result = runPendula(dir.path(), c.arguments);
    ASSERT_EQ(result.status, 0) << c.picture << ": " << result.stderrText;
    const std::string picture = readFile(dir / c.picture);
    // Only the first bytes are compared: this shows that the ending of the name chose the format,
    // not that the curve is right.
    EXPECT_EQ(picture.substr(0, c.signature.size()), c.signature) << c.picture;
  }
}

struct RefusedCase {
  std::vector<std::string> arguments;
  const char* fragment;
};

class RefusedCollect : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCollect, ExitsWithStatus2AndOneLineAndWritesNothing) {
  TempDir dir;
  const RunResult result = runPendula(dir.path(), GetParam().arguments);
  EXPECT_EQ(result.status, 2);
  expectOneLine(result, GetParam().fragment);
  // Covers the default .dat files too: a command line is refused before any output, temporary or
  // final, is left in the directory.
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{});
}

// Several values sit just past a limit: 2147483648 is one more than the largest int, and 1e39
// exceeds the largest float, about 3.4e38. A separate -.1 is taken as the option's value and fails
// by its range, not as an unknown option. --section may stand without a value, so both forms
// appear. The last case does without collect() because its option has to come before the
// subcommand.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, RefusedCollect,
    ::testing::Values(
        RefusedCase{collect({"--coupling", "7"}),
                    "--coupling takes a number from 0 to 5, not \"7\""},
        RefusedCase{collect({"--right-velocity=10.5"}),
                    "--right-velocity takes a number from -10 to 10, not \"10.5\""},
        RefusedCase{collect({"--left-friction", "-.1"}), "from 0 to 1, not \"-.1\""},
        RefusedCase{collect({"--drive-amplitude", "-1"}), "0 or more, not \"-1\""},
        RefusedCase{collect({"--step-size", "0"}), "--step-size takes a number above 0"},
        RefusedCase{collect({"--right-friction", "abc"}), "\"abc\""},
        RefusedCase{collect({"--coupling", "1.2.3"}), "\"1.2.3\""},
        RefusedCase{collect({"--left-angle", "1e39"}), "float range, not \"1e39\""},
        RefusedCase{collect({"--store", "0"}), "--store takes a whole number from 1 to 2147483647"},
        RefusedCase{collect({"--ignore", "2147483648"}),
                    "from 0 to 2147483647, not \"2147483648\""},
        RefusedCase{collect({"--every", "0", "--csv", "s.csv"}), "--every takes a whole number"},
        RefusedCase{collect({"--store", "5", "--store", "6"}), "--store is given more than once"},
        RefusedCase{collect({"--store"}), "--store needs a value"},
        RefusedCase{collect({"--bogus"}), "unknown option \"--bogus\""},
        RefusedCase{collect({"stray"}), "unexpected argument \"stray\""},
        RefusedCase{collect({"--quiet=yes"}), "--quiet takes no value"},
        RefusedCase{collect({"--every", "2"}), "needs --csv"},
        RefusedCase{collect({"--section", "--csv", "s.csv", "--drive-frequency", "0"}),
                    "--section needs a driving frequency above 0"},
        RefusedCase{collect({"--section", "0", "--csv", "s.csv", "--drive-frequency", "1e30"}),
                    "--section needs a drive that turns at most 999 times in a step"},
        RefusedCase{collect({"--left", "a.dat", "--right", "./a.dat"}), "the same file"},
        RefusedCase{collect({"--left", "a.dat", "--no-left"}), "--left or --no-left"},
        RefusedCase{collect({"--plot", "run.gif"}), "must end in .png, .pdf or .svg"},
        RefusedCase{collect({"--section", "--plot", "s.png"}), "--plot of a section needs --csv"},
        RefusedCase{collect({"--csv", "r.png", "--plot", "./r.png"}),
                    "--csv and --plot name the same file"},
        RefusedCase{collect({"--right", "r.svg", "--plot", "r.svg"}),
                    "--right and --plot name the same file"},
        RefusedCase{{"--display=headless", "collect"},
                    "--display belongs to the interactive program"}));

// What a directory holds: each name with its file's size and first bytes, or the target
// of a link.
std::map<std::string, std::string> snapshot(const fs::path& directory) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(directory)) {
    // The entry is made before its kind is known, so a folder, which matches neither branch, still
    // appears, with empty text.
    std::string& held = entries[entry.path().filename().string()];
    // Links are asked about first because is_regular_file follows them: a link to a file would
    // otherwise be recorded as that file, and a change of its target could go unseen.
    if (entry.is_symlink()) {
      held = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      const std::string bytes = readFile(entry.path());
      held = std::to_string(bytes.size()) + " bytes: " + bytes.substr(0, 20);
    }
  }
  return entries;
}

// Two files that are one through a symbolic link (also a link to a file the run would
// make), a linked folder or a hard link are refused as two spellings of one name are:
// status 2, one line, and nothing is written.
TEST(CollectFiles, OneFileThroughALinkIsRefused) {
  // prepare sets the directory up before the run and is a plain function pointer, so its lambdas
  // can capture nothing. The first link points to a file that does not exist yet, the second to
  // one that does; the third makes a folder lead back to itself.
  struct Case {
    std::vector<std::string> arguments;
    void (*prepare)(const fs::path& directory);
  } cases[] = {
      {collect({"--left", "l.dat", "--record", "rec.json"}),
       [](const fs::path& d) { fs::create_symlink("l.dat", d / "rec.json"); }},
      {collect({"--left", "l.dat", "--record", "rec.json"}),
       [](const fs::path& d) {
         writeFile(d / "l.dat", "old");
         fs::create_symlink("l.dat", d / "rec.json");
       }},
      {collect({"--left", "here/l.dat", "--right", "l.dat"}),
       [](const fs::path& d) { fs::create_symlink(".", d / "here"); }},
      {collect({"--no-left", "--no-right", "--csv", "s.csv", "--record", "r.json"}),
       [](const fs::path& d) {
         writeFile(d / "s.csv", "old");
         fs::create_hard_link(d / "s.csv", d / "r.json");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    TempDir dir;
    c.prepare(dir.path());
    // Taken after prepare, so it holds the links and old contents themselves. Equality afterwards
    // shows that no file was added, emptied or swapped for another kind.
    const std::map<std::string, std::string> before = snapshot(dir.path());
    const RunResult result = runPendula(dir.path(), c.arguments);
    EXPECT_EQ(result.status, 2);
    expectOneLine(result, "name the same file");
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

TEST(CollectFaults, AnOverflowNamesStepTimeAndQuantityAndLeavesTheOldFiles) {
  // The overflow in a step is reported with the time before that step, still 0. The section's is
  // reported with the time reached: three steps of 4000 give 12000.
  struct Case {
    std::vector<std::string> arguments;
    const char* place;
  } cases[] = {
      {{"--step-size", "1e37", "--ignore", "0"}, "overflow in step 1 at time 0: right_angle"},
      {{"--step-size", "1e37", "--ignore", "3"},
       "overflow in transient step 1 at time 0: right_angle"},
      // The steps are still finite where the section between them is not.
      {{"--step-size", "4000", "--section", "0"},
       "overflow in step 3 at time 12000: the section's right_angle leaves the float range"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    TempDir dir;
    writeFile(dir / "r-pend.dat", "old");
    // --force is needed because r-pend.dat is already there and the run must get as far as the
    // overflow. The CSV and the record are asked for so that their absence afterwards means
    // something.
    std::vector<std::string> arguments = {"--right-velocity", "10",       "--csv",  "s.csv",
                                          "--record",         "run.json", "--force"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const RunResult result = runPendula(dir.path(), collect(arguments));
    EXPECT_EQ(result.status, 4);
    expectOneLine(result, c.place);
    EXPECT_EQ(readFile(dir / "r-pend.dat"), "old");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"r-pend.dat"});
  }
}

// /dev/full can be opened and fails only when written to, so that fault comes after the run has
// begun. The paths under the folder that does not exist cannot be opened at all, and the last name
// is taken by a folder. In each case the other outputs of the same run must not appear either.
TEST(CollectFaults, AFileThatCannotBeWrittenLeavesNoFileUnderAnyFinalName) {
  struct Case {
    std::vector<std::string> arguments;
    const char* named;
  } cases[] = {
      {collect({"--store", "20000", "--right", "/dev/full"}), "\"/dev/full\""},
      {collect({"--left", "missing/l.dat"}), "\"missing/l.dat\""},
      {collect({"--csv", "missing/s.csv"}), "\"missing/s.csv\""},
      {collect({"--record", "missing/run.json"}), "\"missing/run.json\""},
      {collect({"--right", "folder"}), "\"folder\": Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    TempDir dir;
    fs::create_directory(dir / "folder");
    const RunResult result = runPendula(dir.path(), c.arguments);
    EXPECT_EQ(result.status, 1);
    expectOneLine(result, c.named);
    // Nothing else touched: the folder is still empty and stands alone.
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"folder"});
    EXPECT_EQ(filesIn(dir / "folder"), std::vector<std::string>{});
  }
}

TEST(CollectFaults, SigintOrSigtermMidRunLeavesNoFile) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    SpawnedProcess::Options options;
    options.directory = dir.path();
    // A hundred million samples keep the run busy long after the first bytes are written, so the
    // signal finds it at work. Only one output is asked for, so any regular file seen below
    // belongs to it.
    SpawnedProcess run({PENDULA_BINARY, "collect", "--model", "program", "--store", "100000000",
                        "--no-left", "--right", "r.dat", "--quiet"},
                       options);
    ASSERT_TRUE(run.started());
    // Mid-run: the temporary file beside r.dat has received its first lines.
    const auto writing = [&] {
      for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.is_regular_file() && fs::file_size(entry.path()) > 0) return true;
      }
      return false;
    };
    // Signalling before any bytes are on disk would leave nothing to clean up and prove little.
    ASSERT_TRUE(eventually(writing));
    run.signal(signal);
    const std::optional<int> status = run.wait(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value());
    // The shell's convention for a process ended by a signal: 130 for SIGINT and 143 for SIGTERM.
    EXPECT_EQ(*status, 128 + signal);
    // Both the final name and the temporary file beside it must be gone.
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{});
  }
}

TEST(CollectFaults, AnExistingFileIsReplacedWhenTheRunSucceeds) {
  TempDir dir;
  writeFile(dir / "r-pend.dat", "old");
  // Eight samples fill exactly one line of the .dat file; with seven there would be no complete
  // line to write.
  const RunResult result =
      runPendula(dir.path(), collect({"--store", "8", "--no-left", "--force"}));
  ASSERT_EQ(result.status, 0) << result.stderrText;
  const std::string file = readFile(dir / "r-pend.dat");
  // If the file were empty, size() - 2 would wrap round and substr would throw, so the test fails
  // in that case as well.
  EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 1);
  // The temporary file took the final name or was removed; nothing else stays beside it.
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"r-pend.dat"});
}

}  // namespace
}  // namespace pendula::testing

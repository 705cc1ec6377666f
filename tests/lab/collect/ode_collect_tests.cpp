// `pendula collect --model ode` end to end: its exact clock, its section of a periodic
// orbit, its record and verify, and the values and options it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace pendula::testing {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// One row of an ode CSV, in the order of its columns. The step counts from the end of the ignored
// steps, while the time includes them.
struct OdeRow {
  long long step;
  double time, rightAngle, rightVelocity, leftAngle, leftVelocity;
};

// from_chars ignores the locale, and the second check wants the whole text used, so "1.5x" fails
// although 1.5 was read. A failure is noted and the value still returned, so parsing goes on.
double doubleOf(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(error, std::errc()) << text;
  EXPECT_EQ(end, text.data() + text.size()) << text;
  return value;
}

std::vector<OdeRow> odeRows(const std::string& csv) {
  std::istringstream lines(withoutCommentLines(csv));
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "step,time,right_angle,right_velocity,left_angle,left_velocity");
  std::vector<OdeRow> rows;
  while (std::getline(lines, line)) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    std::string cell;
    while (std::getline(fields, cell, ',')) cells.push_back(cell);
    EXPECT_EQ(cells.size(), 6u) << line;
    // Fewer than six cells would be indexed past their end below. The rows read so far are
    // returned, and callers that check the count notice the rest missing.
    if (cells.size() != 6) break;
    rows.push_back({std::stoll(cells[0]), doubleOf(cells[1]), doubleOf(cells[2]),
                    doubleOf(cells[3]), doubleOf(cells[4]), doubleOf(cells[5])});
  }
  return rows;
}

// The chaotic-looking drive of the program model's former section picture (docs/models.md
// tells its story), which the exact clock shows to be a period-1 orbit.
const std::vector<std::string> kPeriodOneDrive = {
    "--right-friction",  ".5",    "--drive-amplitude", "1.15",
    "--drive-frequency", ".6667", "--coupling",        ".2"};

// Takes the base by value, so kPeriodOneDrive is not changed and calls can be nested.
std::vector<std::string> with(std::vector<std::string> base, const std::vector<std::string>& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// With every thousandth of 10^7 steps kept there are 10000 rows. The first has step 1000 and, with
// the 1000 ignored steps, the time 2000 * 0.02 = 40; the last has the time 200020. A clock that
// added up rounded steps could drift away from these products.
TEST(OdeCollect, TheTimeOfEveryRowIsItsStepTimesTheStepSizeOverTenMillionSteps) {
  TempDir dir;
  const RunResult run = runPendula(
      dir.path(), {"collect", "--model", "ode", "--ignore", "1000", "--store", "10000000",
                   "--every", "1000", "--no-left", "--no-right", "--csv", "t.csv"});
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_EQ(run.stderrText, "");  // the ode model's clock notes nothing
  const std::vector<OdeRow> rows = odeRows(readFile(dir / "t.csv"));
  ASSERT_EQ(rows.size(), 10000u);
  for (const OdeRow& row : rows) {
    const double exact = static_cast<double>(row.step + 1000) * 0.02;
    // The bound is relative: 4e-8 at time 40 and about 2e-4 at the end. ASSERT stops at the first
    // bad row instead of reporting thousands.
    ASSERT_LE(std::fabs(row.time - exact), 1e-9 * exact) << row.step;
  }
  EXPECT_EQ(rows.back().step, 10000000);
}

// The expected count is 200000 * 0.6667 / 6.2832, about 21221.7, with 2 to spare for where the
// window begins and ends. That check also guarantees that rows[100] exists.
TEST(OdeCollect, ThePeriodOneOrbitStaysOnePointOfTheSectionToTheEnd) {
  TempDir dir;
  const RunResult run =
      runPendula(dir.path(), with(with({"collect", "--model", "ode"}, kPeriodOneDrive),
                                  {"--ignore", "20000", "--store", "10000000", "--section", "0",
                                   "--no-left", "--no-right", "--csv", "s.csv"}));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<OdeRow> rows = odeRows(readFile(dir / "s.csv"));
  // One crossing per drive period: 10^7 steps of 0.02 at a frequency of 0.6667.
  ASSERT_NEAR(static_cast<double>(rows.size()), 1e7 * 0.02 * 0.6667 / kTwoPi, 2);
  // The first hundred crossings still approach the orbit (it attracts at about
  // e^-0.013 t); from then on they are one point.
  double low = rows[100].rightVelocity, high = low;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const OdeRow& row = rows[i];
    // Each crossing lies at a whole number of drive periods.
    const double periods = row.time * 0.6667 / kTwoPi;
    // This holds for the first hundred crossings too, since the phase does not depend on the orbit
    // having settled. It is right for --section 0 only; another phase would shift each crossing by
    // a fraction of a period.
    ASSERT_LE(std::fabs(periods - std::round(periods)), 1e-9) << row.time;
    // A hundred periods of about 9.42 time units are 942, over which the rate of 0.013 shrinks a
    // distance by e^-12, to about 5e-6 of itself.
    if (i < 100) continue;
    low = std::fmin(low, row.rightVelocity);
    high = std::fmax(high, row.rightVelocity);
  }
  EXPECT_LT(high - low, 1e-4);
}

// The .dat files are not switched off, so they are written under their default names and verify
// has three files to reproduce.
TEST(OdeCollect, ARecordOfAnOdeRunVerifiesAndAChangedByteDoesNot) {
  TempDir dir;
  const RunResult run =
      runPendula(dir.path(), with(with({"collect", "--model", "ode"}, kPeriodOneDrive),
                                  {"--store", "3000", "--csv", "c.csv", "--section", "1.5",
                                   "--record", "r.json", "--quiet"}));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::string record = readFile(dir / "r.json");
  EXPECT_NE(record.find("\"model\": \"ode\""), std::string::npos) << record;
  // The values as doubles: 0.6667 keeps the bits of the double nearest it.
  EXPECT_NE(record.find("0x3fe5559b3d07c84b"), std::string::npos) << record;
  const RunResult same = runPendula(dir.path(), {"verify", "r.json"});
  EXPECT_EQ(same.status, 0) << same.stderrText;
  for (const char* file : {"l-pend.dat", "r-pend.dat", "c.csv"}) {
    EXPECT_NE(same.stdoutText.find(std::string(file) + ": identical"), std::string::npos)
        << same.stdoutText;
  }
  changeByte(dir / "l-pend.dat", 40, 5);
  const RunResult changed = runPendula(dir.path(), {"verify", "r.json"});
  // One changed file is enough for status 1, though the other two still match.
  EXPECT_EQ(changed.status, 1) << changed.stdoutText;
}

TEST(OdeCollect, TheAdaptiveIntegratorsCheckTheFixedStepAtItsSampleTimes) {
  // At h = 0.02 the fixed step's error after 20 time units is a few 1e-7; the adaptive
  // integrators at 1e-12 agree with each other far closer, and their records verify.
  TempDir dir;
  // In the order of the list below: 0 is rk4, 1 rkf78, 2 dopri5 and 3 bulirsch-stoer. The gap
  // checks at the end go by these numbers.
  std::vector<std::vector<OdeRow>> runs;
  for (const char* integrator : {"rk4", "rkf78", "dopri5", "bulirsch-stoer"}) {
    const std::string csv = std::string(integrator) + ".csv";
    std::vector<std::string> arguments = {"collect",
                                          "--model",
                                          "ode",
                                          "--integrator",
                                          integrator,
                                          "--store",
                                          "1000",
                                          "--no-left",
                                          "--no-right",
                                          "--csv",
                                          csv,
                                          "--record",
                                          std::string(integrator) + ".json"};
    // A tolerance belongs to the adaptive integrators; given with rk4 it is refused, as
    // BadModelsAndValuesAreOneLineAndStatusTwo shows.
    if (std::string(integrator) != "rk4") {
      arguments.insert(arguments.end(), {"--tolerance", "1e-12"});
    }
    const RunResult run = runPendula(dir.path(), arguments);
    ASSERT_EQ(run.status, 0) << integrator << run.stderrText;
    runs.push_back(odeRows(readFile(dir / csv)));
    ASSERT_EQ(runs.back().size(), 1000u);
    // Compared exactly: 1000 * 0.02 rounds to 20.0 as a product, which a running sum of 0.02 need
    // not reach.
    EXPECT_EQ(runs.back().back().time, 20.0) << integrator;
    const RunResult verify = runPendula(dir.path(), {"verify", std::string(integrator) + ".json"});
    EXPECT_EQ(verify.status, 0) << integrator << verify.stdoutText;
  }
  // The largest difference between two runs over all rows, taken from one column of each pendulum.
  // Rows are paired by index, which works because each run was checked to have 1000.
  const auto gap = [&](std::size_t a, std::size_t b) {
    double most = 0;
    for (std::size_t i = 0; i < runs[a].size(); ++i) {
      most = std::fmax(most, std::fabs(runs[a][i].rightAngle - runs[b][i].rightAngle));
      most = std::fmax(most, std::fabs(runs[a][i].leftVelocity - runs[b][i].leftVelocity));
    }
    return most;
  };
  EXPECT_LT(gap(1, 2), 1e-8);
  EXPECT_LT(gap(1, 3), 1e-8);
  // The lower bound matters as much as the upper one: if --integrator had no effect, all gaps
  // would be 0 and the two checks above would still pass.
  EXPECT_GT(gap(0, 1), 1e-7);  // the fixed step's own error
  EXPECT_LT(gap(0, 1), 1e-5);
}

TEST(OdeCollect, TheDatFilesHoldTheDoublesPrintedFormsEightALine) {
  TempDir dir;
  ASSERT_EQ(
      runPendula(dir.path(), {"collect", "--model", "ode", "--store", "17", "--quiet"}).status, 0);
  const std::string left = readFile(dir / "l-pend.dat");
  // Two whole lines: the seventeenth sample waits for a line that never fills.
  ASSERT_EQ(std::count(left.begin(), left.end(), '\n'), 2);
  // The first line must end in CR LF: the pair then starts one place before the first LF. The loop
  // below splits at white space, so the CR does not end up in a value.
  EXPECT_EQ(left.find("\r\n"), left.find('\n') - 1);
  std::istringstream values(left);
  std::string value;
  int count = 0;
  while (values >> value) {
    ++count;
    EXPECT_GE(value.size(), 16u) << value;  // sixteen digits and an exponent
  }
  // 17 samples are two lines of eight and one left over, so 16 values are in the file.
  EXPECT_EQ(count, 16);
}

TEST(OdeCollect, BadModelsAndValuesAreOneLineAndStatusTwo) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // Each message is a part of the expected line. Several values lie just outside what is taken:
  // 1e400 overflows a double and 5.000001 is a little above 5. --reference-step is refused without
  // --model as well, so leaving the model out does not mean the program model.
  const std::vector<Case> cases = {
      {{"--model", "float"}, "--model takes program or ode, not \"float\""},
      {{"--model", "ode", "--reference-step"}, "--reference-step is a step of the program model"},
      {{"--model", "ode", "--drive-amplitude", "1e400"}, "--drive-amplitude takes"},
      {{"--model", "ode", "--coupling", "5.000001"}, "--coupling takes a number from 0 to 5"},
      {{"--model", "ode", "--right-angle", "1,5"}, "--right-angle takes a finite number"},
      {{"--model", "ode", "--drive-frequency", "0", "--section", "--csv", "x.csv"},
       "--section needs a driving frequency above 0"},
      {{"--model", "program", "--integrator", "dopri5"},
       "--integrator chooses how the ode model advances"},
      {{"--reference-step"}, "--reference-step is a step of the program model"},
      {{"--model", "ode", "--integrator", "euler"}, "--integrator takes rk4, rkf78, dopri5"},
      {{"--model", "ode", "--tolerance", "1e-9"}, "--tolerance is the adaptive integrators'"},
      {{"--model", "ode", "--integrator", "rkf78", "--tolerance", "1e-20"},
       "--tolerance takes a number from 1e-15 to 0.01"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const RunResult run = runPendula(dir.path(), with({"collect", "--quiet"}, c.arguments));
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
    // Exactly one line break: the complaint stands alone, with no usage text after it.
    EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1) << run.stderrText;
    EXPECT_TRUE(namesIn(dir.path()).empty()) << c.message;
  }
}

TEST(OdeCollect, ValuesAreReadToTheNearestDoubleInEveryFormTheProgramReads) {
  // A drive of amplitude 0 and a left pendulum at rest leave the right one alone; its
  // first row shows the start values moved by one step.
  struct Case {
    const char* text;
    double value;
  };
  // Four spellings: a plain decimal, a D exponent (6667 times 10^-4), a plus sign with a trailing
  // #, and hexadecimal. The first three must give the very same double.
  for (const Case c : {Case{"0.6667", 0.6667}, Case{"6667D-4", 0.6667}, Case{"+.6667#", 0.6667},
                       Case{"&H2", 2.0}}) {
    TempDir dir;
    const RunResult run =
        runPendula(dir.path(), {"collect", "--model", "ode", "--store", "8", "--record", "r.json",
                                "--drive-frequency", c.text, "--quiet"});
    ASSERT_EQ(run.status, 0) << c.text << run.stderrText;
    char bits[24];
    std::uint64_t raw = 0;
    // Copying the bytes is the well-defined way to see a double's bits; 2.0 becomes
    // 0x4000000000000000. The text takes 18 characters and its end mark, which fits in the 24.
    std::memcpy(&raw, &c.value, sizeof raw);
    std::snprintf(bits, sizeof bits, "0x%016llx", static_cast<unsigned long long>(raw));
    // The bits are searched for in the whole record. No default input is 2 or 0.6667, so a match
    // comes from the option given here.
    EXPECT_NE(readFile(dir / "r.json").find(bits), std::string::npos) << c.text;
  }
}

}  // namespace
}  // namespace pendula::testing

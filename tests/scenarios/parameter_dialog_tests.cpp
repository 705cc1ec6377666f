// The parameter dialog as a user meets it: the real binary, headless, with key scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace pendula::testing {
namespace {

// Eight empty cells of a single-precision field, as the text dump shows them.
std::string emptyField() {
  std::string cells;
  for (int i = 0; i < 8; ++i) cells += "\u2591";
  return cells;
}

// `count` Enter keys.
std::string enters(int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += "{Enter}";
  return keys;
}

class ParameterDialog : public ::testing::Test {
 protected:
  void SetUp() override { writeFile(dir_ / "video.dat", kVgaVideoDat); }

  // Runs `keys` to the end of the program.
  void run(const std::string& keys) {
    const RunResult result = runHeadless(dir_.path(), keys, {"--max-polls", "100000"});
    EXPECT_EQ(result.status, 0) << keys << "\n" << result.stderrText;
  }
  std::string snap(const std::string& name) { return readFile(dir_ / (name + ".txt")); }

  TempDir dir_;
};

const std::string kRightTitle = std::string(14, ' ') + "Right pendulum:";
const std::string kLeftTitle = std::string(14, ' ') + "Left pendulum:";

TEST_F(ParameterDialog, RowsWithTheStartUpValues) {
  // Snaps at the eighth field (nothing has scrolled yet) and at the tenth (the text has
  // scrolled up by four rows: the dialog is 34 rows tall, the screen 30).
  run("N" + enters(7) + "{snap eighth}" + enters(2) + "{snap tenth}{Enter}{idle 1}e");
  const std::vector<std::string> eighth = {
      kRightTitle,
      "",
      "Press <ENTER> for the initial angle to be 0 radians.",
      "Initial angle = 0",
      "",
      "Press <ENTER> for the initial velocity to be 3 radians/sec.",
      "Initial velocity (between -10 and 10) = 3",
      "",
      "Press <ENTER> for the coefficient of friction to be .01",
      "Coefficient of friction (between 0 and 1) = .01",
      "",
      "Press <ENTER> for the driving amplitude to be 1",
      "Driving amplitude (non-negative) = 1",
      "",
      "Press <ENTER> for the driving frequency to be 1",
      "Driving frequency (non-negative) = 1",
      "",
      kLeftTitle,
      "",
      "Press <ENTER> for the initial angle to be 0 radians.",
      "Initial angle = 0",
      "",
      "Press <ENTER> for the initial velocity to be 0 radians/sec.",
      "Initial velocity (between -10 and 10) = 0",
      "",
      "Press <ENTER> for the coefficient of friction to be .01",
      "Coefficient of friction (between 0 and 1) = " + emptyField(),
      "",
      "",
      "",
  };
  const std::string first = snap("eighth");
  for (int row = 1; row <= 30; ++row) {
    EXPECT_EQ(dumpRow(first, row), eighth[row - 1]) << "row " << row;
  }
  const std::string last = snap("tenth");
  for (int row = 1; row <= 22; ++row) {
    EXPECT_EQ(dumpRow(last, row), eighth[row + 3]) << "row " << row;
  }
  EXPECT_EQ(dumpRow(last, 23), "Coefficient of friction (between 0 and 1) = .01");
  EXPECT_EQ(dumpRow(last, 24), "");
  EXPECT_EQ(dumpRow(last, 25), "");
  EXPECT_EQ(dumpRow(last, 26), "Press <ENTER> for the coupling to be .2");
  EXPECT_EQ(dumpRow(last, 27), "Coupling (between 0 and 5) = .2");
  EXPECT_EQ(dumpRow(last, 28), "");
  EXPECT_EQ(dumpRow(last, 29), "Press <ENTER> for an integration stepsize = .02");
  EXPECT_EQ(dumpRow(last, 30), "Integration step size = " + emptyField());
}

TEST_F(ParameterDialog, EnterTenTimesStartsAgainFromTheLastRestart) {
  // The first dialog starts the right pendulum at 1.5; fifty steps later a dialog of
  // Enters only must offer 1.5 again and put the pendulum back there, so a third dialog
  // still offers 1.5 (and not the angle reached after the fifty steps).
  run("N1.5{Enter}" + enters(9) + "{idle 50}N" + enters(10) + "{idle 1}N{snap third}" + enters(10) +
      "{idle 1}e");
  const std::string third = snap("third");
  EXPECT_EQ(dumpRow(third, 3), "Press <ENTER> for the initial angle to be 1.5 radians.");
  EXPECT_EQ(dumpRow(third, 4), "Initial angle = " + emptyField());
}

// A value refused at one question and then a value accepted there; the accepted value
// shows as the default of the next dialog.
struct Answer {
  int question;         // 1 ... 10, in the dialog's order
  const char* refused;  // "" when the question refuses nothing
  const char* accepted;
  const char* prompt;
  const char* nextLabel;  // the explanatory line of the next dialog
};

const Answer kAnswers[] = {
    {1, "", "-7.25", "Initial angle = ", "Press <ENTER> for the initial angle to be-7.25 radians."},
    {1, "", "12.5", "Initial angle = ", "Press <ENTER> for the initial angle to be 12.5 radians."},
    {2, "10.5", "10", "Initial velocity (between -10 and 10) = ",
     "Press <ENTER> for the initial velocity to be 10 radians/sec."},
    {2, "-10.5", "-10", "Initial velocity (between -10 and 10) = ",
     "Press <ENTER> for the initial velocity to be-10 radians/sec."},
    {3, "-.1", "1", "Coefficient of friction (between 0 and 1) = ",
     "Press <ENTER> for the coefficient of friction to be 1"},
    {3, "1.01", "0", "Coefficient of friction (between 0 and 1) = ",
     "Press <ENTER> for the coefficient of friction to be 0"},
    {4, "-1", "0",
     "Driving amplitude (non-negative) = ", "Press <ENTER> for the driving amplitude to be 0"},
    {5, "-.5", "0",
     "Driving frequency (non-negative) = ", "Press <ENTER> for the driving frequency to be 0"},
    {7, "11", "-3", "Initial velocity (between -10 and 10) = ",
     "Press <ENTER> for the initial velocity to be-3 radians/sec."},
    {8, "-2", "1", "Coefficient of friction (between 0 and 1) = ",
     "Press <ENTER> for the coefficient of friction to be 1"},
    {9, "5.1", "5", "Coupling (between 0 and 5) = ", "Press <ENTER> for the coupling to be 5"},
    {9, "-.01", "0", "Coupling (between 0 and 5) = ", "Press <ENTER> for the coupling to be 0"},
    {10, "0", ".001",
     "Integration step size = ", "Press <ENTER> for an integration stepsize = .001"},
    {10, "-1", ".25",
     "Integration step size = ", "Press <ENTER> for an integration stepsize = .25"},
};

// The screen row of each question's prompt: unscrolled up to the eighth, then on the
// last row.
int promptRow(int question) {
  const int rows[] = {4, 7, 10, 13, 16, 21, 24, 27, 30, 30};
  return rows[question - 1];
}

TEST_F(ParameterDialog, RefusedValuesAreAskedAgainOnTheSameRow) {
  for (const Answer& a : kAnswers) {
    SCOPED_TRACE(std::string("question ") + std::to_string(a.question) + " " + a.accepted);
    const std::string before = "N" + enters(a.question - 1);
    const std::string after = enters(10 - a.question);
    std::string keys = before;
    if (*a.refused != '\0') keys += std::string(a.refused) + "{Enter}{snap again}";
    keys += std::string(a.accepted) + "{Enter}" + after;
    // The next dialog, shown up to the question's field.
    keys += "{idle 1}" + before + "{snap next}{Enter}" + after + "{idle 1}e";
    run(keys);
    const int row = promptRow(a.question);
    if (*a.refused != '\0') {
      const std::string again = snap("again");
      EXPECT_EQ(dumpRow(again, row), a.prompt + emptyField());
      if (row < 30) {
        EXPECT_EQ(dumpRow(again, row + 1), "");
      }
    }
    const std::string next = snap("next");
    EXPECT_EQ(dumpRow(next, row - 1), a.nextLabel);
    EXPECT_EQ(dumpRow(next, row), a.prompt + emptyField());
  }
}

TEST_F(ParameterDialog, NegativeDefaultPutsItsMinusOnThePromptsLastBlank) {
  // Right velocity -3; the next dialog takes the default with Enter.
  run("N{Enter}-3{Enter}" + enters(8) + "{idle 1}N{Enter}{Enter}{snap taken}" + enters(8) +
      "{idle 1}e");
  const std::string taken = snap("taken");
  EXPECT_EQ(dumpRow(taken, 6), "Press <ENTER> for the initial velocity to be-3 radians/sec.");
  EXPECT_EQ(dumpRow(taken, 7), "Initial velocity (between -10 and 10) =-3");
}

TEST_F(ParameterDialog, NewStepSizeShowsInTheTitleAfterTheRestart) {
  struct Case {
    const char* keys;
    const char* title;
  } cases[] = {
      {"N"
       "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
       ".05{Enter}",
       "integration stepsize = .05"},
      // Enter keeps a step size that the "2" command changed.
      {"{idle 1}2{idle 1}N"
       "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
       "{Enter}",
       "integration stepsize = .04"},
  };
  for (const auto& c : cases) {
    run(std::string(c.keys) + "{snap restarted}e");
    EXPECT_EQ(dumpRow(snap("restarted"), 1).substr(44), c.title) << c.keys;
  }
}

}  // namespace
}  // namespace pendula::testing

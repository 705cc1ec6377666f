// Data collection and the ASCII output files as a user meets them: the real binary,
// headless, with key scripts; files checked byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "main/pendulum_model.h"
#include "services/runtime/number_forms.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

// The run of the model that the program makes from its start-up values: samples[n - 1]
// holds the angles stored under index n.
class ModelRun {
 public:
  ModelRun() {
    setDefaults(params_, state_);
    params_.halfStep = storeSingle(static_cast<long double>(params_.stepSize) / 2);
    params_.sixthStep = storeSingle(static_cast<long double>(params_.stepSize) / 6);
  }
  void step() {
    rk4Step(params_, state_);
    state_.time = storeSingle(static_cast<long double>(state_.time) + params_.stepSize);
  }
  // Stores the present angles as the next sample.
  void store() {
    right_.push_back(state_.rightAngle);
    left_.push_back(state_.leftAngle);
  }
  const SimState& state() const { return state_; }
  const std::vector<float>& right() const { return right_; }
  const std::vector<float>& left() const { return left_; }
  // The transient pass starts the time afresh.
  void resetTime() { state_.time = 0; }

 private:
  PendulumParams params_;
  SimState state_;
  std::vector<float> right_, left_;
};

// A normal run saved through "F" read at pass `passes`: the restart's sample, then one
// per step.
ModelRun normalRun(int passes) {
  ModelRun run;
  run.store();
  for (int i = 0; i < passes; ++i) {
    run.step();
    run.store();
  }
  return run;
}

// The output file of `samples`: eight printed forms a line, CR LF, the rest dropped.
std::string expectedFile(const std::vector<float>& samples, std::size_t count) {
  std::string file;
  for (std::size_t line = 0; line < count / 8; ++line) {
    for (std::size_t k = 0; k < 8; ++k) file += printedForm(samples[line * 8 + k]);
    file += "\r\n";
  }
  return file;
}

// Every line is eight printed forms of 32-bit floats (sign place, notation of at most
// seven digits, one blank) and a CR LF; nothing else is in the file. Returns the lines.
int checkFileGrammar(const std::string& file) {
  static const std::regex value(
      "[ -](?:[0-9]+(?:\\.[0-9]+)?|\\.[0-9]+|[0-9](?:\\.[0-9]+)?E[+-][0-9]{2,3}) ");
  static const std::regex line(
      "(?:[ -](?:[0-9]+(?:\\.[0-9]+)?|\\.[0-9]+|[0-9](?:\\.[0-9]+)?E[+-][0-9]{2,3}) ){8}");
  int lines = 0;
  std::size_t at = 0;
  while (at < file.size()) {
    const std::size_t end = file.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "last line without CR LF";
    if (end == std::string::npos) break;
    const std::string text = file.substr(at, end - at);
    EXPECT_TRUE(std::regex_match(text, line)) << "line " << lines + 1 << ": [" << text << "]";
    EXPECT_EQ(text.find('\n'), std::string::npos);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), value);
         it != std::sregex_iterator(); ++it) {
      int digits = 0;
      for (char c : it->str()) {
        if (c == 'E') break;
        digits += c >= '0' && c <= '9';
      }
      EXPECT_LE(digits, 7) << it->str();
    }
    ++lines;
    at = end + 2;
  }
  return lines;
}

std::string enters(int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += "{Enter}";
  return keys;
}

std::string fillCells(int count) {
  std::string cells;
  for (int i = 0; i < count; ++i) cells += "\u2591";
  return cells;
}

// "F" read at poll `polls` + 1 of a fresh run, answered with Y: step count polls + 2.
std::string outputAfter(int polls) { return "{idle " + std::to_string(polls) + "}FY{Enter}"; }

// "F" at the first poll, N, the present state kept, and the two point counts typed
// (`ignore` and `store` are key text, "" for the default).
std::string collection(const std::string& ignore, const std::string& store) {
  return "FN{Enter}" + enters(4) + ignore + "{Enter}" + store + "{Enter}";
}

const char* kSaveChoiceRow = "   left = 1   right = 2   both = 3";
const char* kSaveChoicePrompt = "Which mass's angle do you want to save ? ";
const char* kAnotherPrompt = "Perform another calculation (Y or N) ? ";

class DataOutput : public ::testing::Test {
 protected:
  void SetUp() override { writeFile(dir_ / "video.dat", kVgaVideoDat); }

  RunResult run(const std::string& keys, int expectedStatus = 0) {
    RunResult result = runHeadless(dir_.path(), keys, {"--max-polls", "200000"});
    EXPECT_EQ(result.status, expectedStatus) << keys << "\n" << result.stderrText;
    return result;
  }
  std::string snap(const std::string& name) { return readFile(dir_ / (name + ".txt")); }
  std::string file(const std::string& name) { return readFile(dir_ / name); }
  bool exists(const std::string& name) { return std::filesystem::exists(dir_ / name); }

  TempDir dir_;
};

TEST_F(DataOutput, ComputedValuesGoStraightToTheRightFile) {
  struct Case {
    int polls;  // polls that find no key before "F"
    const char* firstRow;
    const char* message;
  } cases[] = {
      {98, " 100 integrations have been calculated.",
       "Created r-pend.dat, an ASCII file with 96 points."},
      {6, " 8 integrations have been calculated.",
       "Created r-pend.dat, an ASCII file with 8 points."},
      {3, " 5 integrations have been calculated.",
       "Created r-pend.dat, an ASCII file with 0 points."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstRow);
    run("{idle " + std::to_string(c.polls) + "}F{snap asked}Y{Enter}{snap choice}2{Enter}" +
        "{Enter}{snap done}N{Enter}");
    const std::string asked = snap("asked");
    EXPECT_EQ(dumpRow(asked, 1), c.firstRow);
    EXPECT_EQ(dumpRow(asked, 2), "");
    EXPECT_EQ(dumpRow(asked, 3), "Press <ENTER> to output these values to an ASCII file.");
    EXPECT_EQ(dumpRow(asked, 4),
              "Do you want to output values already computed (Y or N) ? " + fillCells(1));
    const std::string choice = snap("choice");
    EXPECT_EQ(dumpRow(choice, 1), kSaveChoiceRow);
    EXPECT_EQ(dumpRow(choice, 2), "");
    EXPECT_EQ(dumpRow(choice, 3), "Press <ENTER> for no save.");
    EXPECT_EQ(dumpRow(choice, 4), kSaveChoicePrompt + fillCells(1));

    const std::string done = snap("done");
    EXPECT_EQ(dumpRow(done, 5), "Enter ASCII filename (.dat): ? r-pend.dat");
    EXPECT_EQ(dumpRow(done, 6), c.message);  // right below the name
    EXPECT_EQ(dumpRow(done, 7), "");
    EXPECT_EQ(dumpRow(done, 8), "");
    EXPECT_EQ(dumpRow(done, 9), "Press <ENTER> to end.");
    EXPECT_EQ(dumpRow(done, 10), kAnotherPrompt + fillCells(1));

    const std::size_t count = c.polls + 2;
    const ModelRun model = normalRun(c.polls + 1);
    const std::string written = file("r-pend.dat");
    EXPECT_EQ(checkFileGrammar(written), static_cast<int>(count / 8));
    EXPECT_EQ(written, expectedFile(model.right(), count));
    // Sample 1 is the restart's state: the right pendulum hangs straight down.
    if (count >= 8) {
      EXPECT_EQ(written.substr(0, 3), " 0 ");
    }
    EXPECT_FALSE(exists("l-pend.dat"));
  }
}

TEST_F(DataOutput, StepsBeyondTheStoreAreCutTo32000) {
  struct Case {
    int polls;
    const char* firstRow;
  } cases[] = {
      {31998, " 32000 integrations have been calculated."},
      {32005, "32000 integrations have been stored."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstRow);
    run("{idle " + std::to_string(c.polls) + "}F{snap asked}Y{Enter}1{Enter}{Enter}{snap done}" +
        "N{Enter}");
    EXPECT_EQ(dumpRow(snap("asked"), 1), c.firstRow);
    const std::string done = snap("done");
    EXPECT_EQ(dumpRow(done, 7), "Created l-pend.dat, an ASCII file with 32000 points.");
    const ModelRun model = normalRun(31999);
    const std::string written = file("l-pend.dat");
    EXPECT_EQ(checkFileGrammar(written), 4000);
    EXPECT_EQ(written, expectedFile(model.left(), 32000));
  }
}

TEST_F(DataOutput, CollectionWithTheDefaultsStores8000Points) {
  ModelRun model;
  model.step();
  const SimState present = model.state();
  model.resetTime();
  for (int i = 0; i < 1000; ++i) model.step();
  for (int i = 0; i < 8000; ++i) {
    model.step();
    model.store();
  }

  // The choice, the files it writes and the row of the last message.
  struct Case {
    const char* choice;
    bool left;
    bool right;
    int messageRow;
    const char* message;
  } cases[] = {
      {"1", true, false, 7, "Created l-pend.dat, an ASCII file with 8000 points."},
      {"2", false, true, 6, "Created r-pend.dat, an ASCII file with 8000 points."},
      // l-pend.dat first; its message was shown before the second entry cleared the screen.
      {"3", true, true, 6, "Created r-pend.dat, an ASCII file with 8000 points."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    std::filesystem::remove(dir_ / "l-pend.dat");
    std::filesystem::remove(dir_ / "r-pend.dat");
    // "F" at poll 1 (one step made); the transient pass polls after each of its 1000
    // steps; the passes that collect poll 7999 times, the 8000th opens the save dialog.
    const std::string names = c.left && c.right ? "{Enter}{Enter}" : "{Enter}";
    run("FN{Enter}" + enters(5) + "{snap store}{Enter}{idle 8999}" + c.choice + "{Enter}" + names +
        "{snap done}N{Enter}");
    EXPECT_EQ(exists("l-pend.dat"), c.left);
    EXPECT_EQ(exists("r-pend.dat"), c.right);
    if (c.left) {
      const std::string left = file("l-pend.dat");
      EXPECT_EQ(checkFileGrammar(left), 1000);
      EXPECT_EQ(left, expectedFile(model.left(), 8000));
    }
    if (c.right) {
      const std::string right = file("r-pend.dat");
      EXPECT_EQ(checkFileGrammar(right), 1000);
      EXPECT_EQ(right, expectedFile(model.right(), 8000));
    }
    EXPECT_EQ(dumpRow(snap("done"), c.messageRow), c.message);
  }

  // The dialog as it stood at the last question; the defaults are the present state.
  const std::string store = snap("store");
  const std::vector<std::string> rows = {
      " 2 integrations have been calculated.",
      "",
      "Press <ENTER> to output these values to an ASCII file.",
      "Do you want to output values already computed (Y or N) ? N",
      "",
      "",
      std::string(14, ' ') + "Right pendulum:",
      "",
      "Press <ENTER> for the current angle of" + printedForm(present.rightAngle) + "radians.",
      "Initial angle =" + plainForm(present.rightAngle, NumberKind::Single),
      "",
      "Press <ENTER> for the current velocity of" + printedForm(present.rightVelocity) +
          "radians/sec.",
      "Initial velocity (between -10 and 10) =" +
          plainForm(present.rightVelocity, NumberKind::Single),
      "",
      "",
      std::string(14, ' ') + "Left pendulum:",
      "",
      "Press <ENTER> for the current angle of" + printedForm(present.leftAngle) + "radians.",
      "Initial angle =" + plainForm(present.leftAngle, NumberKind::Single),
      "",
      "Press <ENTER> for the current velocity of" + printedForm(present.leftVelocity) +
          "radians/sec.",
      "Initial velocity (between -10 and 10) =" +
          plainForm(present.leftVelocity, NumberKind::Single),
      "",
      "",
      "Press <ENTER> for 1000 points ignored.",
      "Number of points to ignore for transient (0 - 32000 points) = 1000",
      "",
      "Press <ENTER> for 8000 points.",
      "Number of points to store (1 - 32000 points) = " + fillCells(6),
      "",
  };
  for (int row = 1; row <= 30; ++row) {
    EXPECT_EQ(dumpRow(store, row), rows[row - 1]) << "row " << row;
  }
}

TEST_F(DataOutput, LeftFileMessageFollowsAnEmptyRow) {
  run(outputAfter(98) + "1{Enter}{Enter}{snap done}N{Enter}");
  const std::string done = snap("done");
  EXPECT_EQ(dumpRow(done, 5), "Enter ASCII filename (.dat): ? l-pend.dat");
  EXPECT_EQ(dumpRow(done, 6), "");
  EXPECT_EQ(dumpRow(done, 7), "Created l-pend.dat, an ASCII file with 96 points.");
  EXPECT_EQ(dumpRow(done, 10), "Press <ENTER> to end.");
  EXPECT_EQ(dumpRow(done, 11), kAnotherPrompt + fillCells(1));
  EXPECT_EQ(file("l-pend.dat"), expectedFile(normalRun(99).left(), 100));
  EXPECT_FALSE(exists("r-pend.dat"));
}

TEST_F(DataOutput, NoSaveAndRefusedChoices) {
  for (const char* noSave : {"{Enter}", "0{Enter}"}) {
    run(outputAfter(10) + "4{Enter}{snap again}9{Enter}" + noSave + "{snap done}N{Enter}");
    EXPECT_EQ(dumpRow(snap("again"), 4), kSaveChoicePrompt + fillCells(1));
    const std::string done = snap("done");
    EXPECT_EQ(dumpRow(done, 4), std::string(kSaveChoicePrompt) + "0");
    EXPECT_EQ(dumpRow(done, 5), "");
    EXPECT_EQ(dumpRow(done, 6), "Press <ENTER> to end.");
    EXPECT_EQ(dumpRow(done, 7), kAnotherPrompt + fillCells(1));
    EXPECT_FALSE(exists("l-pend.dat"));
    EXPECT_FALSE(exists("r-pend.dat"));
  }
}

TEST_F(DataOutput, KeyDuringTheTransientCancelsTheCollection) {
  // Five points to store: without the cancel the fifth pass would open the save dialog.
  run(collection("", "5") + "{idle 10}x{idle 20}P{snap p}x{idle 1}e");
  const std::string paused = snap("p");
  EXPECT_EQ(dumpRow(paused, 1),
            "two coupled pendula" + std::string(25, ' ') + "integration stepsize = .02");
  // The count started afresh at the transient pass: 21 passes since.
  EXPECT_EQ(dumpRow(paused, 30),
            std::string(12, ' ') + "--  21 integrations  --  Press any key to continue  --");
  EXPECT_FALSE(exists("l-pend.dat"));
  EXPECT_FALSE(exists("r-pend.dat"));
}

TEST_F(DataOutput, CollectionAnswersAreCheckedAndBecomeTheInitialValues) {
  // Right angle 2.5, a velocity refused and then accepted, the left defaults; point
  // counts outside their ranges refused, 0 to ignore, 1 to store.
  const std::string keys =
      "FN{Enter}2.5{Enter}10.5{Enter}{snap velocity}10{Enter}{Enter}{Enter}"
      "-1{Enter}{snap ignoreLow}32001{Enter}{snap ignoreHigh}0{Enter}"
      "0{Enter}{snap storeLow}32001{Enter}{snap storeHigh}1{Enter}"
      "2{Enter}{Enter}{snap saved}Y{Enter}{Enter}{snap dialog}" +
      enters(9) + "{idle 1}e";
  run(keys);
  EXPECT_EQ(dumpRow(snap("velocity"), 13),
            "Initial velocity (between -10 and 10) = " + fillCells(8));
  const std::string ignorePrompt = "Number of points to ignore for transient (0 - 32000 points) = ";
  EXPECT_EQ(dumpRow(snap("ignoreLow"), 26), ignorePrompt + fillCells(6));
  EXPECT_EQ(dumpRow(snap("ignoreHigh"), 26), ignorePrompt + fillCells(6));
  const std::string storePrompt = "Number of points to store (1 - 32000 points) = ";
  const std::string storeLow = snap("storeLow");
  EXPECT_EQ(dumpRow(storeLow, 26), ignorePrompt + "0");
  EXPECT_EQ(dumpRow(storeLow, 29), storePrompt + fillCells(6));
  EXPECT_EQ(dumpRow(snap("storeHigh"), 29), storePrompt + fillCells(6));

  // One point stored: the save dialog opened after the first step; no whole line.
  EXPECT_EQ(dumpRow(snap("saved"), 6), "Created r-pend.dat, an ASCII file with 0 points.");
  EXPECT_EQ(file("r-pend.dat"), "");

  // The parameter dialog offers what the collection dialog set as the initial values.
  const std::string dialog = snap("dialog");
  EXPECT_EQ(dumpRow(dialog, 1), std::string(14, ' ') + "Right pendulum:");
  EXPECT_EQ(dumpRow(dialog, 3), "Press <ENTER> for the initial angle to be 2.5 radians.");
  EXPECT_EQ(dumpRow(dialog, 6), "Press <ENTER> for the initial velocity to be 10 radians/sec.");
}

TEST_F(DataOutput, FileNames) {
  struct Case {
    const char* typed;
    const char* shown;  // row 5 after the entry
    const char* name;
  } cases[] = {
      {"", "r-pend.dat", "r-pend.dat"},
      {"run1", "run1.dat", "run1.dat"},
      {"run1.txt", "run1.txt", "run1.txt"},
      {"run1.", "run1.", "run1."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run(outputAfter(98) + "2{Enter}" + c.typed + "{Enter}{snap done}N{Enter}");
    const std::string done = snap("done");
    EXPECT_EQ(dumpRow(done, 5), std::string("Enter ASCII filename (.dat): ? ") + c.shown);
    EXPECT_EQ(dumpRow(done, 6),
              std::string("Created ") + c.name + ", an ASCII file with 96 points.");
    EXPECT_EQ(file(c.name), expectedFile(normalRun(99).right(), 100));
    std::filesystem::remove(dir_ / c.name);
  }
}

TEST_F(DataOutput, DirectoryAsTheNameIsAskedAgain) {
  std::filesystem::create_directory(dir_ / "out.dat");
  run(outputAfter(98) + "2{Enter}out{Enter}{snap again}{Enter}{snap done}N{Enter}");
  const std::string again = snap("again");
  EXPECT_EQ(dumpRow(again, 1), "Warning:");
  EXPECT_EQ(dumpRow(again, 4), "Press <ENTER> for r-pend.dat");
  EXPECT_EQ(dumpRow(again, 5), "Enter ASCII filename (.dat): ?");
  EXPECT_EQ(dumpRow(snap("done"), 6), "Created r-pend.dat, an ASCII file with 96 points.");
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "out.dat"));
  EXPECT_EQ(checkFileGrammar(file("r-pend.dat")), 12);
}

// A typing slip in the directory costs nothing: the entry asks again with the message,
// and the next name saves every sample collected.
TEST_F(DataOutput, MissingDirectoryIsAskedAgainAndTheSamplesAreKept) {
  run(outputAfter(98) + "2{Enter}nodir/x{Enter}{snap again}{Enter}{snap done}N{Enter}");
  const std::string again = snap("again");
  EXPECT_EQ(dumpRow(again, 1), "Warning:");
  EXPECT_EQ(dumpRow(again, 5), "Enter ASCII filename (.dat): ?");
  EXPECT_EQ(dumpRow(again, 6), "Path not found");
  EXPECT_EQ(dumpRow(snap("done"), 6), "Created r-pend.dat, an ASCII file with 96 points.");
  EXPECT_EQ(file("r-pend.dat"), expectedFile(normalRun(99).right(), 100));
  EXPECT_FALSE(exists("nodir"));
}

TEST_F(DataOutput, AnotherCalculation) {
  // N and Enter alone end the program at once: no further poll reaches the snap.
  for (const char* answer : {"N{Enter}", "n{Enter}", "{Enter}"}) {
    run(outputAfter(10) + "{Enter}" + answer + "{snap later}");
    EXPECT_FALSE(exists("later.txt")) << answer;
  }
  // Y leads to the parameter dialog and then a restart.
  run(outputAfter(10) + "{Enter}Y{Enter}{snap dialog}" + enters(10) + "{idle 2}P{snap p}x" +
      "{idle 1}e");
  EXPECT_EQ(dumpRow(snap("dialog"), 1), std::string(14, ' ') + "Right pendulum:");
  EXPECT_EQ(dumpRow(snap("p"), 30),
            std::string(12, ' ') + "--  4 integrations  --  Press any key to continue  --");
}

TEST_F(DataOutput, FullDiskReachesTheTrapAndLeavesNoFileOpen) {
  // A full disk fails when the file is closed (100 samples) or already while writing
  // (8000 samples are more than the output buffer). Either way the trap reports it, no
  // "Created" message is shown, and a later save works.
  struct Case {
    const char* name;
    std::string keys;
  } cases[] = {
      {"at close", outputAfter(98) + "2{Enter}"},
      {"while writing", collection("", "") + "{idle 8999}2{Enter}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run(c.keys + "/dev/./full{Enter}{snap trap}x" + enters(10) + outputAfter(98) +
        "2{Enter}{Enter}{snap saved}N{Enter}");
    const std::string trap = snap("trap");
    EXPECT_EQ(dumpRow(trap, 3), "Unrecoverable error = 61   --  Select different values.");
    EXPECT_EQ(dumpRow(trap, 30).substr(12),
              "--  Press 'E' to END  --  any other key to restart  --");
    EXPECT_EQ(trap.find("Created"), std::string::npos);
    EXPECT_EQ(dumpRow(snap("saved"), 6), "Created r-pend.dat, an ASCII file with 96 points.");
    EXPECT_EQ(checkFileGrammar(file("r-pend.dat")), 12);
  }
}

}  // namespace
}  // namespace pendula::testing

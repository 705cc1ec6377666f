// The run loop as a user meets it: the real binary, headless, with key scripts.
#include <gtest/gtest.h>

#include <string>

#include "main/pendulum_model.h"
#include "services/runtime/errors.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

class RunLoop : public ::testing::Test {
 protected:
  void SetUp() override { writeFile(dir_ / "video.dat", kVgaVideoDat); }

  // Runs `keys` and returns the text dump of the snap named `snap`.
  std::string snapAfter(const std::string& keys, const std::string& snap) {
    result_ = runHeadless(dir_.path(), keys, {"--max-polls", "100000"});
    EXPECT_EQ(result_.status, 0) << result_.stderrText;
    return readFile(dir_ / (snap + ".txt"));
  }

  TempDir dir_;
  RunResult result_;
};

TEST_F(RunLoop, SimulationScreenOnVga) {
  const std::string screen = snapAfter("{idle 5}{snap s}e", "s");
  EXPECT_EQ(dumpRow(screen, 1),
            "two coupled pendula" + std::string(25, ' ') + "integration stepsize = .02");
  EXPECT_EQ(dumpRow(screen, 30), std::string(23, ' ') + "--  Press 'H' for Help Menu  --");
  EXPECT_EQ(readFile(dir_ / "dump.txt"), screen);
}

TEST_F(RunLoop, LowerCaseCommandsAndPauseLine) {
  // The eleventh pass reads "p": the restart counted 1, each pass adds one.
  const std::string paused = snapAfter("{idle 10}p{snap paused}e{idle 2}{snap after}e", "paused");
  EXPECT_EQ(dumpRow(paused, 30),
            std::string(12, ' ') + "--  12 integrations  --  Press any key to continue  --");
  // "e" ended the pause without ending the program; the hint is back in its place.
  const std::string after = readFile(dir_ / "after.txt");
  EXPECT_EQ(dumpRow(after, 30), std::string(23, ' ') + "--  Press 'H' for Help Menu  --");
}

TEST_F(RunLoop, DoublingAndHalvingTheStepRestartTheCount) {
  const std::string doubled = snapAfter("{idle 3}2{idle 4}P{snap p}x5{snap h}e", "p");
  EXPECT_EQ(dumpRow(doubled, 1).substr(44), "integration stepsize = .04");
  EXPECT_EQ(dumpRow(doubled, 30).substr(12, 16), "--  5 integratio");
  const std::string halved = readFile(dir_ / "h.txt");
  EXPECT_EQ(dumpRow(halved, 1).substr(44), "integration stepsize = .02");
}

TEST_F(RunLoop, DelayCommandsShowInTheHelpMenu) {
  struct Case {
    const char* keys;
    bool slowed;
  } cases[] = {{"", false},    {"+", false},  {"-", true},
               {"---+", true}, {"-R", false}, {"-+", false}};
  for (const auto& c : cases) {
    const std::string menu =
        snapAfter(std::string("{idle 1}") + c.keys + "H{snap m}x{idle 1}e", "m");
    const bool listsR =
        menu.find("R  --  reset the simulation to its initial speed") != std::string::npos;
    const bool listsPlus = menu.find("+  --  speed up the simulation") != std::string::npos;
    EXPECT_EQ(listsR, c.slowed) << c.keys;
    EXPECT_EQ(listsPlus, c.slowed) << c.keys;
  }
}

// The number of passes after which doubling the step at every pass overflows.
int passesUntilOverflow() {
  PendulumParams params;
  SimState state;
  setDefaults(params, state);
  for (int pass = 1; pass < 1000; ++pass) {
    params.halfStep = params.stepSize / 2;
    params.sixthStep = params.stepSize / 6;
    try {
      rk4Step(params, state);
    } catch (const RunError& error) {
      EXPECT_EQ(error.code, 6);
      return pass;
    }
    params.stepSize *= 2;  // the "2" read in this pass
  }
  return 0;
}

TEST_F(RunLoop, OverflowReachesTheTrapAndRestartsAfterTheDialog) {
  const int passes = passesUntilOverflow();
  ASSERT_GT(passes, 1);
  // Every pass before the failing one reads a "2"; the trap then waits for a key.
  std::string keys(passes - 1, '2');
  keys += "{snap trap}x{snap dialog}";
  keys += "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}";
  keys += ".02{Enter}{idle 1}{snap restarted}e";
  const std::string trap = snapAfter(keys, "trap");
  EXPECT_EQ(dumpRow(trap, 3), "--  Overflow !!!  --  Select different values.");
  EXPECT_EQ(dumpRow(trap, 30).substr(12), "--  Press 'E' to END  --  any other key to restart  --");
  EXPECT_NE(readFile(dir_ / "dialog.txt").find("Right pendulum:"), std::string::npos);
  const std::string restarted = readFile(dir_ / "restarted.txt");
  EXPECT_EQ(dumpRow(restarted, 1).substr(44), "integration stepsize = .02");
}

TEST_F(RunLoop, EndInTheTrap) {
  const int passes = passesUntilOverflow();
  const RunResult result =
      runHeadless(dir_.path(), std::string(passes - 1, '2') + "E", {"--max-polls", "10000"});
  EXPECT_EQ(result.status, 0);
}

TEST_F(RunLoop, TransientPassShowsItsTwoMessagesInTheSecondZone) {
  // F, N, Enter for the four values and the two counts; the first transient poll snaps.
  const std::string transient = snapAfter(
      "{idle 2}Fn{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{snap t}x{idle 1}e", "t");
  // The dialog ends on row 29; every further line end on the last row scrolls.
  EXPECT_EQ(dumpRow(transient, 26), std::string(14, ' ') + "calculating ignored points . . .");
  EXPECT_EQ(dumpRow(transient, 27), "");
  EXPECT_EQ(dumpRow(transient, 28), "");
  EXPECT_EQ(dumpRow(transient, 29), std::string(14, ' ') + "--  Press any key to abort  --");
  EXPECT_EQ(dumpRow(transient, 30), "");
}

TEST_F(RunLoop, ScreenDumpsLeaveTheRunGoingOn) {
  const std::string paused = snapAfter("{idle 2}@{idle 2}&{idle 1}P{snap p}xe", "p");
  EXPECT_EQ(dumpRow(paused, 30).substr(12, 16), "--  9 integratio");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "pendula-001.png"));
  const std::string pdf = readFile(dir_ / "pendula-002.pdf");
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_NE(result_.stderrText.find("pendula-001.png"), std::string::npos);
  EXPECT_NE(result_.stderrText.find("pendula-002.pdf"), std::string::npos);
}

}  // namespace
}  // namespace pendula::testing

// The help menu as a user meets it: the real binary, headless, with key scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace pendula::testing {
namespace {

class HelpMenu : public ::testing::Test {
 protected:
  void SetUp() override { writeFile(dir_ / "video.dat", kVgaVideoDat); }

  // Runs `keys` to its end; returns the text dump of the snap named `snap`.
  std::string snapAfter(const std::string& keys, const std::string& snap) {
    const RunResult result = runHeadless(dir_.path(), keys, {"--max-polls", "100000"});
    EXPECT_EQ(result.status, 0) << result.stderrText;
    return readFile(dir_ / (snap + ".txt"));
  }

  TempDir dir_;
};

const std::vector<std::string> kMenuAtInitialSpeed = {
    "",
    "E  --  exit from the simulation",
    "F  --  write angles (radians) to ASCII files",
    "H  --  display this menu",
    "N  --  input new parameters",
    "P  --  pause until keystroke",
    "-  --  slow down the simulation",
    "2  --  double the stepsize",
    "5  --  halve the stepsize",
    "@  --  graphics screen dump to dot-matrix printer",
    "&  --  graphics screen dump to laser printer",
    "   --  Press any key to continue  --",
    "",
};

// The rows from row 2 on, up to the last one of the 30 VGA rows.
std::vector<std::string> rowsFrom2(const std::string& dump) {
  std::vector<std::string> rows;
  for (int row = 2; row <= 30; ++row) rows.push_back(dumpRow(dump, row));
  return rows;
}

TEST_F(HelpMenu, ListsTheCommandsUnderTheBanner) {
  struct Case {
    const char* before;  // keys read by the passes before "H"
    bool slowedDown;
  } cases[] = {{"", false}, {"-", true}, {"--R", false}, {"-+", false}, {"--+", true}};
  for (const auto& c : cases) {
    const std::string menu =
        snapAfter(std::string("{idle 1}") + c.before + "H{snap m}x{idle 1}e", "m");
    // The title, three blanks, and the credit line as it is stored, each non-blank
    // character one code lower.
    EXPECT_EQ(dumpRow(menu, 1),
              "Pendula   Pendula is free software: share it and change it freely.")
        << c.before;
    std::vector<std::string> expected = kMenuAtInitialSpeed;
    if (c.slowedDown) {
      expected.insert(expected.begin() + 6, {"R  --  reset the simulation to its initial speed",
                                             "+  --  speed up the simulation"});
    }
    expected.resize(29, "");  // every further row is empty
    EXPECT_EQ(rowsFrom2(menu), expected) << c.before;
  }
}

TEST_F(HelpMenu, AnyKeyClosesItAndStartsNoCommand) {
  // Keys that would be commands in a pass, and two-character keys, only close the menu.
  for (const char* closing : {"{F1}", "{Up}", "E", "N", "2", "{Esc}"}) {
    // Polls 1 and 2 find nothing; "H" at poll 3 (step count 4); the closing key; then
    // passes with step counts 5 and 6 and the pause at 7.
    const std::string keys = std::string("{idle 2}H") + closing + "{idle 2}P{snap p}x{idle 1}e";
    const std::string paused = snapAfter(keys, "p");
    EXPECT_EQ(dumpRow(paused, 1),
              "two coupled pendula" + std::string(25, ' ') + "integration stepsize = .02")
        << closing;
    // No step was made while the menu was shown, and the key was not carried out.
    EXPECT_EQ(dumpRow(paused, 30),
              std::string(12, ' ') + "--  7 integrations  --  Press any key to continue  --")
        << closing;
  }
}

TEST_F(HelpMenu, SimulationScreenAfterTheMenuShowsTheCurrentStep) {
  const std::string back = snapAfter("{idle 1}2{idle 1}H{snap m}{F1}{snap back}e", "back");
  EXPECT_EQ(dumpRow(back, 1).substr(44), "integration stepsize = .04");
  EXPECT_EQ(dumpRow(back, 30), std::string(23, ' ') + "--  Press 'H' for Help Menu  --");
}

}  // namespace
}  // namespace pendula::testing

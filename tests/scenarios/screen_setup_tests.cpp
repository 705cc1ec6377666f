// The screen set-up of a first run and of later runs, as the real binary shows it:
// each probe path of the emulated display, the adapter dialogs, the calibration and
// the settings file it leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace pendula::testing {
namespace {

const std::string kFill = "\u2591";  // the empty cell of a field

// The settings line of an adapter with the start factor 2.7: the adapter's printed
// form, blanks to the second print zone (column 15), " 2.7 ", CR LF.
std::string settingsLine(char adapter) {
  // Adapter '3' gives the three characters " 3 ", which the resize pads with eleven blanks to 14,
  // so " 2.7 " begins in column 15. With CR LF the whole line is 21 bytes, and the tests compare
  // every one of them.
  std::string line = std::string(" ") + adapter + " ";
  line.resize(14, ' ');
  return line + " 2.7 \r\n";
}

// Unlike the other scenario fixtures, this one writes no video.dat in a SetUp, because its absence
// is what makes a run a first run. A test of a later run must write the file itself before calling
// run().
class ScreenSetUp : public ::testing::Test {
 protected:
  RunResult run(const std::string& modes, const std::string& keys) {
    return runHeadless(dir_.path(), keys, {"--modes", modes, "--max-polls", "20000"});
  }
  std::string snap(const std::string& name) { return readFile(dir_ / (name + ".txt")); }
  bool hasSettings() { return std::filesystem::exists(dir_ / "video.dat"); }

  TempDir dir_;
};

// One probe path: the modes the emulated display accepts, the keys that answer the resulting
// dialog, and what must come of it. The adapter is the digit expected in video.dat, and lastRow is
// the screen's bottom row, 30 for VGA and 25 for the others.
struct FirstRun {
  const char* name;
  const char* modes;
  const char* keys;  // from the dialog to the simulation; {snap dialog} first
  std::vector<std::string> dialogRows;
  char adapter;
  int lastRow;
};

class FirstRuns : public ScreenSetUp, public ::testing::WithParamInterface<FirstRun> {};

TEST_P(FirstRuns, AskTheAdapterCalibrateAndWriteTheSettings) {
  const FirstRun& c = GetParam();
  // The script snaps the dialog before any answer, so its field is still empty. The case's keys
  // then lead to the calibration, where Enter accepts the circle, and one idle poll later the
  // simulation is on the screen for the last snap.
  const RunResult result =
      run(c.modes, std::string("{snap dialog}") + c.keys + "{snap cal}{Enter}{idle 1}{snap sim}e");
  // Fatal, since the snaps read below may not exist when the program failed.
  ASSERT_EQ(result.status, 0) << result.stderrText;
  const std::string dialog = snap("dialog");
  // Only the listed rows are compared; text below them would go unnoticed.
  for (std::size_t i = 0; i < c.dialogRows.size(); ++i) {
    EXPECT_EQ(dumpRow(dialog, static_cast<int>(i) + 1), c.dialogRows[i]) << "row " << i + 1;
  }
  const std::string calibration = snap("cal");
  EXPECT_EQ(dumpRow(calibration, 1),
            std::string(14, ' ') + "Use the + and - keys to control the x dimension.");
  EXPECT_EQ(dumpRow(calibration, c.lastRow),
            std::string(12, ' ') + "Press <ENTER> when the points appear to form a circle.");
  // No + or - was pressed in the calibration, so the start factor 2.7 must be stored unchanged.
  EXPECT_EQ(readFile(dir_ / "video.dat"), settingsLine(c.adapter));
  EXPECT_EQ(dumpRow(snap("sim"), c.lastRow),
            std::string(23, ' ') + "--  Press 'H' for Help Menu  --");
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, FirstRuns,
    ::testing::Values(FirstRun{"Vga",
                               "12,9,2,3",
                               "{Enter}",
                               {"   CGA = 1     EGA = 2     VGA = 3", "", "Press <ENTER> for VGA.",
                                "Graphics adapter = " + kFill},
                               '3',
                               30},
                      // Mode 12 is refused without a word; a typed 3 is refused and asked again on
                      // the same row, where Enter then takes EGA.
                      FirstRun{"EgaRefusingThree",
                               "9,2,3",
                               "3{Enter}{Enter}",
                               {"   CGA = 1     EGA = 2", "", "Press <ENTER> for EGA.",
                                "Graphics adapter = " + kFill},
                               '2',
                               25},
                      FirstRun{"Cga",
                               "2,3",
                               "x",
                               {"   Graphics adapter is CGA.", "", "-- Hit any key to continue --"},
                               '1',
                               25},
                      FirstRun{
                          "Hercules",
                          "3",
                          "{Enter}",
                          {"Graphics adapter is either Hercules or not recognizable.", "",
                           "If you have a Hercules adapter you must load the QBHERC",
                           "program (at the DOS prompt or from autoexec.bat) before",
                           "running any of these programs.", "",
                           "If you have not yet loaded QBHERC, abort now and load it",
                           "before resuming.", "", "Press <ENTER> if QBHERC is already loaded.",
                           "Do you want to continue (Y or N) ? " + kFill},
                          '4',
                          25}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenSetUp, TheRefusedChoiceIsAskedAgainOnTheSameRow) {
  // The first Enter submits the refused 3, the second takes the default adapter, and the third
  // ends the calibration.
  const RunResult result = run("9,2,3", "3{Enter}{snap again}{Enter}{Enter}{idle 1}e");
  ASSERT_EQ(result.status, 0) << result.stderrText;
  const std::string again = snap("again");
  EXPECT_EQ(dumpRow(again, 4), "Graphics adapter = " + kFill);
  // An empty row 5 shows that the refusal printed no message and did not move the prompt down.
  EXPECT_EQ(dumpRow(again, 5), "");
}

TEST_F(ScreenSetUp, NoToTheHerculesQuestionEndsWithoutSettings) {
  const RunResult result = run("3", "n{Enter}");
  EXPECT_EQ(result.status, 0) << result.stderrText;
  EXPECT_FALSE(hasSettings());
}

TEST_F(ScreenSetUp, ALaterRunAsksNothing) {
  writeFile(dir_ / "video.dat", settingsLine('2'));
  // The modes would allow VGA, yet the hint is expected on row 25: the stored adapter 2 decides,
  // not a new probe. The first snap comes before any key, so a dialog would show up in it.
  const RunResult result = run("12,9,2,3", "{snap first}e");
  ASSERT_EQ(result.status, 0) << result.stderrText;
  const std::string first = snap("first");
  EXPECT_EQ(dumpRow(first, 1).substr(0, 19), "two coupled pendula");
  EXPECT_EQ(dumpRow(first, 25), std::string(23, ' ') + "--  Press 'H' for Help Menu  --");
  EXPECT_EQ(readFile(dir_ / "video.dat"), settingsLine('2'));
}

TEST_F(ScreenSetUp, SettingsWithOneNumberEndWithTheReport) {
  // The adapter is there but the factor is not, so reading the second number runs into the end of
  // the file.
  writeFile(dir_ / "video.dat", " 3 \r\n");
  // The x answers "Hit any key to return to system"; the program then ends with status 0 despite
  // the error.
  const RunResult result = run("12,9,2,3", "{idle 1}x");
  EXPECT_EQ(result.status, 0);
  const std::string screen = readFile(dir_ / "dump.txt");
  EXPECT_EQ(dumpRow(screen, 1), "");
  EXPECT_EQ(dumpRow(screen, 2), "Unrecoverable error = 62");
  EXPECT_EQ(dumpRow(screen, 3), "");
  // rfind with position 0 can match only at the start of the row, so this is a prefix test that
  // leaves the address after it open.
  EXPECT_EQ(dumpRow(screen, 4).rfind("Input past end of file in module DEMTOOLS at address ", 0),
            0u);
  EXPECT_EQ(dumpRow(screen, 5), "");
  EXPECT_EQ(dumpRow(screen, 6), "Hit any key to return to system");
  EXPECT_NE(result.stderrText.find("Input past end of file in module DEMTOOLS"), std::string::npos);
}

}  // namespace
}  // namespace pendula::testing

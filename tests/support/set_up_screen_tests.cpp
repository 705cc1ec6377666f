// The screen set-up in a temporary current directory: the probe and the adapter
// dialog on each kind of display, the calibration, video.dat written and read, and
// the failures that stop the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "services/machine.h"
#include "support/demtools.h"
#include "support/scripted_keys.h"
#include "test_support.h"

namespace pendula {
namespace {

using testing::dumpRow;
using testing::kVgaVideoDat;
using testing::readFile;
using testing::SnapFrontend;
using testing::TempDir;
using testing::testFonts;
using testing::writeFile;

const std::string kFill = "\xE2\x96\x91";  // code 176 in the UTF-8 text dump

// A line of video.dat: the adapter in the first print zone, the factor in the second.
std::string settingsLine(const std::string& adapter, const std::string& factor) {
  std::string line = " " + adapter + " ";
  line.resize(14, ' ');
  return line + " " + factor + " \r\n";
}

bool hasRow(const std::string& dump, const std::string& text) {
  for (int row = 1; row <= 30; ++row) {
    if (dumpRow(dump, row) == text) return true;
  }
  return false;
}

// Runs in a fresh temporary directory as the current directory.
class SetUpScreenTest : public ::testing::Test {
 protected:
  // Sets up the screen with the keys of `script` on a display accepting `modes`.
  void run(const std::set<int>& modes, const std::string& script) {
    machine.screen.setAcceptedModes(modes);
    frontend.type(script);
    demtools.setUpScreen(lastKey);
  }
  bool settingsWritten() const { return std::filesystem::exists(dir_ / "video.dat"); }
  std::string settings() const { return readFile(dir_ / "video.dat"); }
  std::string row(int number) const { return dumpRow(machine.screen.textDump(), number); }
  std::string snapRow(std::size_t snap, int number) const {
    return dumpRow(frontend.snaps.at(snap).dump, number);
  }
  // Lit pixels of a snapped picture between two pixel rows (inclusive).
  std::set<std::pair<int, int>> litPixels(std::size_t snap, int top, int bottom) const {
    const testing::Snap& picture = frontend.snaps.at(snap);
    const auto& pixels = picture.pixels;
    const int width = findMode(picture.mode)->width;
    std::set<std::pair<int, int>> lit;
    for (int y = top; y <= bottom; ++y) {
      for (int x = 0; x < width; ++x) {
        if (pixels[std::size_t(y) * width + x] != 0) lit.insert({x, y});
      }
    }
    return lit;
  }

  TempDir dir_;
  testing::CurrentDirectory inDir_{dir_.path()};
  SnapFrontend frontend;
  Machine machine{testFonts(), frontend};
  ScreenSetup setup;
  Demtools demtools{machine, setup};
  std::string lastKey;
};

TEST_F(SetUpScreenTest, FirstRunOnVgaOffersThreeAdaptersAndCalibrates) {
  run({12, 9, 2, 3}, "{snap}{Enter}{snap}{Enter}");
  ASSERT_EQ(frontend.snaps.size(), 2u);
  EXPECT_EQ(snapRow(0, 1), "   CGA = 1     EGA = 2     VGA = 3");
  EXPECT_EQ(snapRow(0, 2), "");
  EXPECT_EQ(snapRow(0, 3), "Press <ENTER> for VGA.");
  EXPECT_EQ(snapRow(0, 4), "Graphics adapter = " + kFill);
  EXPECT_EQ(snapRow(0, 5), "");

  // The calibration: its two lines, and 73 points of which the first and last coincide,
  // all inside the viewport of pixel rows 41 ... 458.
  const testing::Snap& calibration = frontend.snaps[1];
  EXPECT_EQ(calibration.mode, 12);
  EXPECT_EQ(snapRow(1, 1),
            std::string(14, ' ') + "Use the + and - keys to control the x dimension.");
  EXPECT_EQ(snapRow(1, 30),
            std::string(12, ' ') + "Press <ENTER> when the points appear to form a circle.");
  EXPECT_EQ(litPixels(1, 41, 458).size(), 72u);

  EXPECT_EQ(machine.screen.mode(), 12);
  EXPECT_EQ(machine.screen.rows(), 30);
  EXPECT_EQ(machine.screen.textDump(), std::string(30, '\n'));
  EXPECT_EQ(setup.adapter, 3.0f);
  EXPECT_EQ(setup.screenHeight, 480.0f);
  EXPECT_EQ(setup.verticalScale, 2.4f);
  EXPECT_EQ(setup.textRowScale, 1.2f);
  EXPECT_EQ(setup.lastRow(), 30);
  EXPECT_EQ(setup.aspectFactor, 2.7f);
  EXPECT_EQ(settings(), kVgaVideoDat);
  EXPECT_EQ(demtools.fileStatus(), "good");
  EXPECT_EQ(frontend.pendingKeys(), 0u);
}

struct CalibrationCase {
  const char* name;
  std::string keys;
  float factor;
  std::string settingsLine;
  friend void PrintTo(const CalibrationCase& c, std::ostream* out) { *out << c.name; }
};

class CalibrationTest : public SetUpScreenTest,
                        public ::testing::WithParamInterface<CalibrationCase> {};

TEST_P(CalibrationTest, KeysChangeTheFactorBySinglePrecisionSteps) {
  const CalibrationCase& c = GetParam();
  run({12, 9, 2, 3}, "{Enter}" + c.keys + "{Enter}");
  EXPECT_EQ(setup.aspectFactor, c.factor);
  EXPECT_EQ(settings(), c.settingsLine);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalibrationTest,
    ::testing::Values(
        CalibrationCase{"Plus", "+", 2.75f, settingsLine("3", "2.75")},
        CalibrationCase{"PlusMinus", "+-", 2.7f, settingsLine("3", "2.7")},
        CalibrationCase{"OtherKeysChangeNothing", "x{F1} ", 2.7f, settingsLine("3", "2.7")},
        // Each step adds the single-precision 0.05, so 54 steps leave a small remainder.
        CalibrationCase{"MinusFiftyFourTimes", std::string(54, '-'), 1.4975667e-06f,
                        settingsLine("3", "1.497567E-06")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetUpScreenTest, RedrawErasesTheOldPointsWithTheNewFactor) {
  run({12, 9, 2, 3}, "{Enter}{snap}+{snap}+{snap}{Enter}");
  ASSERT_EQ(frontend.snaps.size(), 3u);
  for (std::size_t snap = 0; snap < 3; ++snap) {
    EXPECT_EQ(litPixels(snap, 41, 458).size(), 72u) << "picture " << snap;
  }
  // A larger factor narrows the window: the circle grows wider on the screen.
  auto widest = [&](std::size_t snap) {
    const auto lit = litPixels(snap, 41, 458);
    return std::max_element(lit.begin(), lit.end())->first;
  };
  EXPECT_LT(widest(0), widest(1));
  EXPECT_LT(widest(1), widest(2));
}

TEST_F(SetUpScreenTest, FirstRunOnEgaOffersTwoAdaptersAndAsksAgainOnTheSameRow) {
  run({9, 2, 3}, "{snap}3{snap}{Enter}{snap}{Enter}{Enter}");
  ASSERT_EQ(frontend.snaps.size(), 3u);
  EXPECT_EQ(frontend.snaps[0].mode, 9);
  EXPECT_EQ(snapRow(0, 1), "   CGA = 1     EGA = 2");
  EXPECT_EQ(snapRow(0, 2), "");
  EXPECT_EQ(snapRow(0, 3), "Press <ENTER> for EGA.");
  EXPECT_EQ(snapRow(0, 4), "Graphics adapter = " + kFill);
  EXPECT_EQ(snapRow(1, 4), "Graphics adapter = 3");
  // After the refused 3 the prompt and a fresh field stand on the same row.
  EXPECT_EQ(snapRow(2, 4), "Graphics adapter = " + kFill);
  EXPECT_EQ(snapRow(2, 5), "");
  EXPECT_EQ(frontend.snaps[2].row, 4);
  EXPECT_EQ(frontend.snaps[2].column, 20);

  EXPECT_EQ(machine.screen.mode(), 9);
  EXPECT_EQ(setup.adapter, 2.0f);
  EXPECT_EQ(setup.screenHeight, 350.0f);
  EXPECT_EQ(setup.verticalScale, 1.75f);
  EXPECT_EQ(setup.lastRow(), 25);
  EXPECT_EQ(settings(), settingsLine("2", "2.7"));
}

TEST_F(SetUpScreenTest, FirstRunOnCgaAsksNothing) {
  run({2, 3}, "{snap}x{snap}{Enter}");
  ASSERT_EQ(frontend.snaps.size(), 2u);
  EXPECT_EQ(frontend.snaps[0].mode, 2);
  EXPECT_EQ(snapRow(0, 1), "   Graphics adapter is CGA.");
  EXPECT_EQ(snapRow(0, 2), "");
  EXPECT_EQ(snapRow(0, 3), "-- Hit any key to continue --");
  // The last text row of CGA is row 25.
  EXPECT_EQ(snapRow(1, 25),
            std::string(12, ' ') + "Press <ENTER> when the points appear to form a circle.");
  EXPECT_EQ(machine.screen.mode(), 2);
  EXPECT_EQ(setup.adapter, 1.0f);
  EXPECT_EQ(setup.screenHeight, 200.0f);
  EXPECT_EQ(settings(), settingsLine("1", "2.7"));
}

TEST_F(SetUpScreenTest, NoModeAcceptedShowsTheHerculesText) {
  run({3}, "{snap}{Enter}{Enter}");
  ASSERT_EQ(frontend.snaps.size(), 1u);
  EXPECT_EQ(frontend.snaps[0].mode, kStartupTextMode);
  const char* expected[] = {
      "Graphics adapter is either Hercules or not recognizable.",
      "",
      "If you have a Hercules adapter you must load the QBHERC",
      "program (at the DOS prompt or from autoexec.bat) before",
      "running any of these programs.",
      "",
      "If you have not yet loaded QBHERC, abort now and load it",
      "before resuming.",
      "",
      "Press <ENTER> if QBHERC is already loaded.",
  };
  for (int line = 0; line < 10; ++line) EXPECT_EQ(snapRow(0, line + 1), expected[line]);
  EXPECT_EQ(snapRow(0, 11), "Do you want to continue (Y or N) ? " + kFill);

  EXPECT_EQ(machine.peek(0x40, 0x49), 6);
  EXPECT_EQ(machine.screen.mode(), 3);
  EXPECT_EQ(setup.adapter, 4.0f);
  EXPECT_EQ(setup.screenHeight, 348.0f);
  EXPECT_EQ(setup.verticalScale, 1.74f);
  EXPECT_EQ(settings(), settingsLine("4", "2.7"));
}

TEST_F(SetUpScreenTest, NoToTheHerculesQuestionEndsWithoutWriting) {
  EXPECT_THROW(run({3}, "n{Enter}"), ProgramEnd);
  EXPECT_FALSE(settingsWritten());
  EXPECT_EQ(machine.screen.mode(), kStartupTextMode);
}

struct SettingsCase {
  const char* name;
  std::string contents;
  int mode;
  float adapter;
  float factor;
  friend void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.name; }
};

class LaterRunTest : public SetUpScreenTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(LaterRunTest, ReadsVideoDatAndAsksNothing) {
  const SettingsCase& c = GetParam();
  writeFile(dir_ / "video.dat", c.contents);
  run({12, 9, 2, 3}, "");
  EXPECT_EQ(frontend.polls(), 0);
  EXPECT_EQ(machine.screen.mode(), c.mode);
  EXPECT_EQ(setup.adapter, c.adapter);
  EXPECT_EQ(setup.aspectFactor, c.factor);
  EXPECT_EQ(settings(), c.contents);
  EXPECT_FALSE(machine.files.isOpen(1));
  EXPECT_EQ(demtools.fileStatus(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaterRunTest,
    ::testing::Values(SettingsCase{"Vga", kVgaVideoDat, 12, 3, 2.7f},
                      SettingsCase{"EgaAnyFactor", settingsLine("2", "1.497567E-06"), 9, 2,
                                   1.497567e-06f},
                      SettingsCase{"CgaCommaAndMore", "1,-3.5,7\r\n", 2, 1, -3.5f},
                      SettingsCase{"Hercules", settingsLine("4", "2.7"), 3, 4, 2.7f}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadSettingsCase {
  const char* name;
  std::string contents;
  const char* reportLine;
  friend void PrintTo(const BadSettingsCase& c, std::ostream* out) { *out << c.name; }
};

class BadSettingsTest : public SetUpScreenTest,
                        public ::testing::WithParamInterface<BadSettingsCase> {};

TEST_P(BadSettingsTest, StopsWithTheUnrecoverableReport) {
  const BadSettingsCase& c = GetParam();
  writeFile(dir_ / "video.dat", c.contents);
  // The report empties the keyboard buffer and waits for one key.
  EXPECT_THROW(run({12, 9, 2, 3}, "{none}x"), ProgramEnd);
  const std::string dump = machine.screen.textDump();
  EXPECT_TRUE(hasRow(dump, c.reportLine)) << dump;
  EXPECT_NE(dump.find("in module DEMTOOLS at address"), std::string::npos) << dump;
  EXPECT_EQ(machine.screen.mode(), kStartupTextMode);
  EXPECT_EQ(frontend.pendingKeys(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSettingsTest,
    ::testing::Values(
        BadSettingsCase{"OneNumber", " 3 \r\n", "Unrecoverable error = 62"},
        BadSettingsCase{"Empty", "", "Unrecoverable error = 62"},
        BadSettingsCase{"AdapterSeven", settingsLine("7", "2.7"), "Unrecoverable error = 39"},
        BadSettingsCase{"AdapterZero", settingsLine("0", "2.7"), "Unrecoverable error = 39"},
        BadSettingsCase{"AdapterNotWhole", " 2.5            2.7 \r\n", "Unrecoverable error = 39"}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused mode outside the probe stops the program for every adapter alike: EGA does
// not go on with its values on a screen still in the start-up mode.
struct RefusedModeCase {
  const char* name;
  std::string contents;
  std::set<int> modes;
  friend void PrintTo(const RefusedModeCase& c, std::ostream* out) { *out << c.name; }
};

class RefusedModeTest : public SetUpScreenTest,
                        public ::testing::WithParamInterface<RefusedModeCase> {};

TEST_P(RefusedModeTest, StopsWithoutTheTrialChain) {
  const RefusedModeCase& c = GetParam();
  writeFile(dir_ / "video.dat", c.contents);
  EXPECT_THROW(run(c.modes, "{none}x"), ProgramEnd);
  const std::string dump = machine.screen.textDump();
  EXPECT_NE(dump.find(" in module DEMTOOLS at address "), std::string::npos) << dump;
  EXPECT_EQ(dump.find("Unrecoverable error ="), std::string::npos) << dump;
  EXPECT_EQ(machine.screen.mode(), kStartupTextMode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedModeTest,
    ::testing::Values(RefusedModeCase{"Cga", settingsLine("1", "2.7"), {12, 9, 3}},
                      RefusedModeCase{"Ega", settingsLine("2", "2.7"), {12, 2, 3}},
                      RefusedModeCase{"Vga", settingsLine("3", "2.7"), {9, 2, 3}},
                      RefusedModeCase{"Hercules", settingsLine("4", "2.7"), {12, 9, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetUpScreenTest, AdapterChosenInTheDialogWhoseModeIsRefusedStops) {
  EXPECT_THROW(run({12}, "1{Enter}{none}x"), ProgramEnd);
  EXPECT_NE(machine.screen.textDump().find(" in module DEMTOOLS at address "), std::string::npos);
  EXPECT_FALSE(settingsWritten());
}

TEST_F(SetUpScreenTest, RefusedSettingsFileIsSkippedAndTheRunGoesOn) {
  // A directory of that name can be neither read nor written as a file.
  std::filesystem::create_directory(dir_ / "video.dat");
  run({12, 9, 2, 3}, "{Enter}{Enter}");
  EXPECT_EQ(machine.screen.mode(), 12);
  EXPECT_EQ(setup.aspectFactor, 2.7f);
  EXPECT_EQ(demtools.fileStatus(), "bad");
  EXPECT_FALSE(machine.files.isOpen(1));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "video.dat"));
}

}  // namespace
}  // namespace pendula

// The screen set-up: video.dat read on later runs; on a first run the probe of the
// screen modes, the adapter dialog, the aspect calibration and the writing of video.dat.
#include <cmath>
#include <optional>
#include <string>

#include "services/runtime/number_forms.h"
#include "support/demtools.h"

namespace pendula {
namespace {

constexpr const char* kSettingsFile = "video.dat";
constexpr float kStartAspectFactor = 2.7f;
// One key press changes the factor by this single-precision step, so repeated presses
// drift away from multiples of 0.05.
constexpr float kAspectStep = 0.05f;

// The menu of a VGA or an EGA probe result: its lines, the default and the highest choice.
struct AdapterMenu {
  const char* choices;
  const char* enterLine;
  std::int16_t defaultAdapter;
  std::int16_t highest;
};

constexpr AdapterMenu kVgaMenu{"   CGA = 1     EGA = 2     VGA = 3", "Press <ENTER> for VGA.", 3,
                               3};
constexpr AdapterMenu kEgaMenu{"   CGA = 1     EGA = 2", "Press <ENTER> for EGA.", 2, 2};

constexpr const char* kHerculesText[] = {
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

}  // namespace

void Demtools::setUpScreen(std::string& lastKey) {
  step([&] {
    machine_.errors.trapErrors(ModuleId::Demtools, [this] { supportErrorHandler(); });
    FileTable& files = machine_.files;
    // A missing or refused video.dat leaves fileStatus "bad": a first run.
    step([&] { files.openFile(kSettingsFile, 1, FileMode::Input); });
    if (fileStatus_ == "bad") {
      chooseAdapter(lastKey);
    } else {
      step([&] { setup_.adapter = files.readNumber(1); });
      step([&] { setup_.aspectFactor = files.readNumber(1); });
      step([&] { files.closeAllFiles(); });
    }
    switchToAdapter();
    if (fileStatus_ == "bad") {
      fileStatus_ = "good";
      calibrate(lastKey);
      writeSettingsFile();
    }
  });
}

// Probes the modes from the best down, then lets the user pick among the adapters the
// probe allows; leaves the choice in `adapter`.
void Demtools::chooseAdapter(std::string& lastKey) {
  Screen& screen = machine_.screen;
  step([&] { screen.clearScreen(); });
  // Each refusal (error 5) lowers the trial 12 -> 9 -> 2 and tries again; when mode 2
  // is refused too, the trial ends at 3 with no mode set.
  setup_.adapter = 12;
  probing_ = true;
  step([&] { screen.setScreenMode(static_cast<int>(setup_.adapter)); });
  probing_ = false;

  const float trial = setup_.adapter;
  if (trial == 12 || trial == 9) {
    const AdapterMenu& menu = trial == 12 ? kVgaMenu : kEgaMenu;
    step([&] { screen.printItem(menu.choices, After::LineEnd); });
    step([&] { screen.printItem("", After::LineEnd); });
    step([&] { screen.printItem(menu.enterLine, After::LineEnd); });
    do {
      step([&] { screen.moveCursor(std::nullopt, 1); });
      step([&] { screen.printItem("Graphics adapter = "); });
      setup_.adapter = inputDigit(menu.defaultAdapter);
    } while (setup_.adapter < 1 || setup_.adapter > menu.highest);
  } else if (trial == 2) {
    step([&] { screen.printItem("   Graphics adapter is CGA.", After::LineEnd); });
    setup_.adapter = 1;
    step([&] { screen.printItem("", After::LineEnd); });
    step([&] { screen.printItem("-- Hit any key to continue --", After::LineEnd); });
    waitForKey(lastKey);
  } else {
    for (const char* line : kHerculesText) {
      step([&] { screen.printItem(line, After::LineEnd); });
    }
    step([&] { screen.printItem("Do you want to continue (Y or N) ? "); });
    if (inputYesNo("Y") == "N") machine_.endProgram();
    setup_.adapter = 4;
  }
}

// Switches to the screen mode and text geometry of `adapter` and fills ScreenSetup.
void Demtools::switchToAdapter() {
  const float adapter = setup_.adapter;
  const AdapterInfo* info = nullptr;
  if (adapter == 1 || adapter == 2 || adapter == 3 || adapter == 4) {
    info = findAdapter(static_cast<int>(adapter));
  }
  if (info == nullptr) {
    step([] { raiseError(39); });
    return;
  }
  Screen& screen = machine_.screen;
  // The Hercules driver takes the BIOS video-mode byte 6 as its cue.
  if (info->adapter == 4) step([&] { machine_.poke(0x40, 0x49, 6); });
  step([&] { screen.setScreenMode(info->screenMode); });
  step([&] { screen.setTextSize(80, info->textRows); });
  setup_.screenHeight = info->screenHeight;
  setup_.verticalScale = info->verticalScale;
  setup_.textRowScale = info->textRowScale;
}

// Shows a circle of points and lets "+" and "-" change the aspect factor until Enter.
void Demtools::calibrate(std::string& lastKey) {
  Screen& screen = machine_.screen;
  step([&] { screen.clearScreen(); });
  step([&] {
    const long double scale = setup_.verticalScale;
    screen.setViewport(0, storeInteger16(17 * scale), 639,
                       storeInteger16(setup_.screenHeight - 9 * scale));
  });
  step([&] { screen.moveCursor(1, 15); });
  step([&] {
    screen.printItem("Use the + and - keys to control the x dimension.", After::LineEnd);
  });
  step([&] { screen.moveCursor(setup_.lastRow(), 13); });
  step([&] { screen.printItem("Press <ENTER> when the points appear to form a circle."); });

  float degree = 0;
  step([&] { degree = storeSingle(static_cast<long double>(std::atan(1.0)) / 45); });
  setup_.aspectFactor = kStartAspectFactor;
  for (;;) {
    step([&] {
      const float halfWidth = storeSingle(checkedDivide(400, setup_.aspectFactor));
      screen.setWindow(-halfWidth, -100, halfWidth, 100);
    });
    for (int a = 0; a <= 360; a += 5) {
      step([&] {
        const long double angle = a * static_cast<long double>(degree);
        screen.plotPoint({storeSingle(80 * std::cos(angle)), storeSingle(80 * std::sin(angle))});
      });
    }
    waitForKey(lastKey);
    if (lastKey == "+") {
      step([&] {
        setup_.aspectFactor =
            storeSingle(static_cast<long double>(setup_.aspectFactor) + kAspectStep);
      });
    } else if (lastKey == "-") {
      step([&] {
        setup_.aspectFactor =
            storeSingle(static_cast<long double>(setup_.aspectFactor) + -kAspectStep);
      });
    } else if (lastKey == "\r") {
      step([&] { screen.resetViewport(); });
      step([&] { screen.clearScreen(); });
      return;
    }
    // Erased with the new factor but still in the window of the picture just drawn.
    step([&] {
      const float halfWidth = storeSingle(checkedDivide(400, setup_.aspectFactor));
      screen.drawLine({-halfWidth, -90}, {halfWidth, 90}, 0, LineShape::FilledBox);
    });
  }
}

// One line: the adapter, the next print zone, the aspect factor. A file error skips
// just the statement it stopped, so a refused video.dat is simply not written.
void Demtools::writeSettingsFile() {
  FileTable& files = machine_.files;
  step([&] { files.openFile(kSettingsFile, 1, FileMode::Output); });
  step([&] { files.printItem(1, setup_.adapter, After::NextZone); });
  step([&] { files.printItem(1, setup_.aspectFactor, After::LineEnd); });
  step([&] { files.closeAllFiles(); });
}

}  // namespace pendula

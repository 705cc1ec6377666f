// The emulated PC as one object, and the two ends of the program: the normal end
// and the report of an unrecoverable run-time error.
#include "services/machine.h"

#include <cstdio>

namespace pendula {

Machine::Machine(const FontSet& fonts, Frontend& frontendIn)
    : screen(fonts), keyboard(frontendIn, screen), frontend(frontendIn) {
  errors.setReporter([this](int code, ModuleId module, unsigned line) {
    reportUnrecoverable(code, module, line);
  });
}

void Machine::poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  const std::uint32_t address = std::uint32_t{segment} * 16 + offset;
  if (address >= 0x400 && address < 0x400 + biosDataArea_.size()) {
    biosDataArea_[address - 0x400] = value;
  }
}

std::uint8_t Machine::peek(std::uint16_t segment, std::uint16_t offset) const {
  const std::uint32_t address = std::uint32_t{segment} * 16 + offset;
  if (address >= 0x400 && address < 0x400 + biosDataArea_.size()) {
    return biosDataArea_[address - 0x400];
  }
  return 0;
}

void Machine::setTitle(const std::string& title) {
  title_ = title;
  frontend.setTitle(title);
}

void Machine::endProgram() {
  try {
    files.closeAllFiles();
  } catch (const RunError& error) {
    // The program ends anyway; the user must still learn that output was lost.
    std::fprintf(stderr, "Pendula: %s while closing files at the end\n",
                 std::string(errorText(error.code)).c_str());
    files.closeAllQuietly();
  }
  throw ProgramEnd{};
}

void Machine::reportUnrecoverable(int code, ModuleId module, unsigned line) {
  // The report writes on whatever screen is shown; a failure of the screen itself
  // must not hide the report, which stderr has already received.
  try {
    screen.printItem("", After::LineEnd);
    screen.printItem(unrecoverableReportLine(code, module, line), After::LineEnd);
  } catch (const RunError&) {
  }
  files.closeAllQuietly();
  try {
    screen.printItem("", After::LineEnd);
    screen.printItem("Hit any key to return to system");
  } catch (const RunError&) {
  }
  frontend.sleepFor(std::chrono::milliseconds(300));
  keyboard.drain();
  keyboard.waitKey();
  try {
    screen.printItem("", After::LineEnd);
  } catch (const RunError&) {
  }
}

}  // namespace pendula

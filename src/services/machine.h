// The emulated PC as one object: screen, keyboard, numbered files, run-time errors,
// the BIOS data area, and the program's end.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "services/files/files.h"
#include "services/frontend.h"
#include "services/keyboard.h"
#include "services/runtime/errors.h"
#include "services/screen/font.h"
#include "services/screen/screen.h"
#include "services/screen/screen_dump.h"

namespace pendula {

class Machine {
 public:
  // `fonts` and `frontend` must outlive the machine.
  Machine(const FontSet& fonts, Frontend& frontend);

  Screen screen;
  Keyboard keyboard;
  FileTable files;
  ErrorSystem errors;
  Frontend& frontend;
  // Writes the "@" and "&" screen dumps; none in runs that have no use for them.
  ScreenDumper* dumper = nullptr;

  // A byte of the emulated memory, by segment and offset. Only the BIOS data area
  // (segment 0x40) is kept; writes elsewhere are dropped and reads give 0.
  void poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
  std::uint8_t peek(std::uint16_t segment, std::uint16_t offset) const;

  // The program title; the front-end shows it where it can.
  void setTitle(const std::string& title);
  const std::string& title() const { return title_; }

  // The normal end of the program: error code 0, all files closed with pending output
  // written, then ProgramEnd is thrown for the process entry to restore the screen.
  [[noreturn]] void endProgram();

 private:
  // The unrecoverable report on the screen: its text, files closed, the key wait.
  void reportUnrecoverable(int code, ModuleId module, unsigned line);

  std::array<std::uint8_t, 256> biosDataArea_{};
  std::string title_;
};

}  // namespace pendula

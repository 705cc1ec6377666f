// The "@" and "&" screen dumps as files: pendula-NNN.png for the dot-matrix printer,
// the screen as the window shows it, and pendula-NNN.pdf for the laser printer, both
// kinds numbered together.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "services/screen/screen_dump.h"

namespace pendula {

class Frontend;

class FileScreenDumper : public ScreenDumper {
 public:
  // Writes into `directory` (the current directory when empty), reports each dump with
  // one line on `log` (standard error when null) and, when `frontend` is given, as its
  // notice ("saved pendula-003.png"), where the user of a window sees it.
  explicit FileScreenDumper(std::filesystem::path directory = {}, std::ostream* log = nullptr,
                            Frontend* frontend = nullptr);

  // Writes pendula-NNN.png or .pdf, NNN the first number from 001 that neither kind
  // uses, so that a PNG and a PDF of the same number are always the same dump.
  // Never throws: a failure is reported as a success is, and the program goes on.
  void dump(const Screen& screen, DumpKind kind) override;

 private:
  void report(const std::string& logLine, const std::string& noticeText);

  std::filesystem::path directory_;
  std::ostream* log_;
  Frontend* frontend_;
};

}  // namespace pendula

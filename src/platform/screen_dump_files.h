// The "@" and "&" screen dumps as files: pendula-NNN.png for the dot-matrix
// printer, pendula-NNN.pdf for the laser printer.
#pragma once

#include <filesystem>
#include <iosfwd>

#include "services/screen_dump.h"

namespace pendula {

class FileScreenDumper : public ScreenDumper {
 public:
  // Writes into `directory` (the current directory when empty) and reports each
  // dump with one line on `log` (standard error when null).
  explicit FileScreenDumper(std::filesystem::path directory = {}, std::ostream* log = nullptr);

  // Writes the next free pendula-NNN file of the kind's extension, from 001 on.
  // Never throws: a failure is one line on the log and the program goes on.
  void dump(const Screen& screen, DumpKind kind) override;

 private:
  std::filesystem::path directory_;
  std::ostream* log_;
};

}  // namespace pendula

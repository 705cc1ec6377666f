// Printing the screen: the "@" (dot-matrix) and "&" (laser printer) dumps of the run
// loop. The program only asks for a dump; a front-end-side implementation writes it.
#pragma once

namespace pendula {

class Screen;

enum class DumpKind { DotMatrix, Laser };

class ScreenDumper {
 public:
  virtual ~ScreenDumper() = default;
  // Writes the screen as it is shown; failures are reported by the dumper itself
  // (one line on stderr) and never stop the program.
  virtual void dump(const Screen& screen, DumpKind kind) = 0;
};

}  // namespace pendula

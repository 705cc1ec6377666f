// The user's terminal while the program runs: raw keys, the alternate screen, the
// cursor hidden, and standard error held back so that no message lands in the picture.
// Everything is given back exactly on every way out: the normal end, the destructor,
// exit(), a stop signal from outside, a crash signal, and every other signal whose
// default action ends the process (their handlers restore the terminal with
// async-signal-safe calls only, then let the same signal end the process).
#pragma once

#include <string_view>

namespace pendula {

class TerminalSession {
 public:
  // Takes over the terminal on `input` and `output`. Throws std::runtime_error when its
  // settings cannot be read or changed (the terminal is then left as it was).
  TerminalSession(int input, int output);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Gives the terminal back: leaves the alternate screen, shows the cursor, resets the
  // colours, restores the saved settings and writes what standard error received in
  // the meantime. Later calls do nothing.
  void restore();

  // Writes all of `bytes` to the terminal; gives up quietly when the terminal is gone.
  void write(std::string_view bytes);

  struct Size {
    int rows = 0;
    int columns = 0;
  };
  // The terminal's size in characters; 0 x 0 when it cannot tell.
  Size size() const;

  // True once after the terminal's size changed (SIGWINCH).
  bool takeResize();
  // True once after the program was continued after a stop; the terminal is taken
  // over again, and the caller draws everything anew.
  bool takeContinue();

  // Ctrl-Z, which reaches the program as a key: gives the terminal back and stops the
  // process group as the terminal's own Ctrl-Z would, then takes the terminal over again
  // once continued (the caller draws everything anew). Where no shell could continue it
  // (an orphaned process group) the system drops the stop and this returns at once.
  void suspend();

  int input() const { return input_; }

 private:
  int input_;
  int output_;
};

}  // namespace pendula

// The emulated keyboard: a poll that never blocks, and the upper-case rule of commands.
#pragma once

#include <string>
#include <string_view>

namespace pendula {

class Frontend;
class Screen;

class Keyboard {
 public:
  Keyboard(Frontend& frontend, const Screen& screen) : frontend_(frontend), screen_(screen) {}

  // At once: the empty text, one character, or "\0" plus the scan code of a cursor or
  // function key.
  std::string pollKey();

  // Between polls of a loop that waits for a key: lets the front-end sleep until the
  // next input event or frame.
  void idle();

  // Polls until a key arrives (idling between polls) and returns it.
  std::string waitKey();

  // Polls until a poll finds no key: empties the keyboard buffer.
  void drain();

 private:
  Frontend& frontend_;
  const Screen& screen_;
};

// Upper case of the letters a-z only; every other byte is left as it is.
std::string toUpper(std::string_view text);

}  // namespace pendula

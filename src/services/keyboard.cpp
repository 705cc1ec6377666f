// The emulated keyboard on top of the front-end's key feed.
#include "services/keyboard.h"

#include "services/frontend.h"

namespace pendula {

std::string Keyboard::pollKey() { return frontend_.poll(screen_); }

void Keyboard::idle() { frontend_.idle(screen_); }

std::string Keyboard::waitKey() {
  for (;;) {
    std::string key = pollKey();
    if (!key.empty()) return key;
    idle();
  }
}

void Keyboard::drain() {
  while (!pollKey().empty()) {
  }
}

std::string toUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace pendula

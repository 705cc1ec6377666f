// Key codes and text input of the window mapped onto the emulated PC keyboard.
#include "platform/window/window_keys.h"

#include "platform/shared/pc_keys.h"
#include "platform/shared/typed_characters.h"

namespace pendula {

namespace {

using namespace pc;

// Turns SDL key presses and text input into the key strings that the window front-end queues. A
// press goes through keyTextOfKeyPress, which answers for keys that type no text and returns an
// empty string for the rest. Typed characters come through keyTextsOfTextInput instead, so one
// keystroke must not be answered by both paths. The scan helpers return 0 for a key outside their
// group, which lets the caller try them in turn.
int functionKeyScan(SDL_Keycode key) {
  if (key >= SDLK_F1 && key <= SDLK_F12) return functionKey(static_cast<int>(key - SDLK_F1) + 1);
  return 0;
}

int cursorKeyScan(SDL_Keycode key) {
  switch (key) {
    case SDLK_UP:
      return kUp;
    case SDLK_DOWN:
      return kDown;
    case SDLK_LEFT:
      return kLeft;
    case SDLK_RIGHT:
      return kRight;
    case SDLK_HOME:
      return kHome;
    case SDLK_END:
      return kEnd;
    case SDLK_PAGEUP:
      return kPageUp;
    case SDLK_PAGEDOWN:
      return kPageDown;
    case SDLK_INSERT:
      return kInsert;
    case SDLK_DELETE:
      return kDelete;
    default:
      return 0;
  }
}

// With Num Lock off the keypad is a second set of cursor keys and types no text.
int keypadCursorScan(SDL_Keycode key) {
  switch (key) {
    case SDLK_KP_8:
      return kUp;
    case SDLK_KP_2:
      return kDown;
    case SDLK_KP_4:
      return kLeft;
    case SDLK_KP_6:
      return kRight;
    case SDLK_KP_7:
      return kHome;
    case SDLK_KP_1:
      return kEnd;
    case SDLK_KP_9:
      return kPageUp;
    case SDLK_KP_3:
      return kPageDown;
    case SDLK_KP_0:
      return kInsert;
    case SDLK_KP_PERIOD:
      return kDelete;
    default:
      return 0;
  }
}

}  // namespace

std::string keyTextOfKeyPress(SDL_Keycode key, Uint16 modifiers) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  // AltGr arrives as Ctrl+Alt on some systems and types text: leave it to text input.
  const bool alt = (modifiers & KMOD_ALT) != 0;
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return "\r";
    case SDLK_BACKSPACE:
      return "\b";
    case SDLK_TAB:
      return (modifiers & KMOD_SHIFT) ? scanKey(kShiftTab) : "\t";
    case SDLK_ESCAPE:
      return "\x1b";
    default:
      break;
  }
  // The letter key codes are consecutive, so Ctrl+C gives 'c' - 'a' + 1 = 99 - 97 + 1 = 3.
  if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z) {
    return std::string(1, static_cast<char>(key - SDLK_a + 1));
  }
  if (const int scan = cursorKeyScan(key)) return scanKey(scan);
  if (const int scan = functionKeyScan(key)) return scanKey(scan);
  if ((modifiers & KMOD_NUM) == 0) {
    // With Num Lock on, this lookup is skipped and the keypad's digit arrives as text input;
    // answering here as well would enter two keys.
    if (const int scan = keypadCursorScan(key)) return scanKey(scan);
  }
  return "";
}

std::vector<std::string> keyTextsOfTextInput(std::string_view utf8) {
  std::vector<std::string> keys;
  std::size_t position = 0;
  while (position < utf8.size()) {
    char32_t c = 0;
    std::size_t length = 1;
    const Utf8Step step = decodeUtf8(utf8, position, c, length);
    // A sequence cut off at the end of the text is dropped; nothing is carried over to the next
    // event.
    if (step == Utf8Step::Incomplete) break;
    // Moving on before the result is tested steps over a malformed sequence, so the loop cannot
    // stall on it.
    position += length;
    if (step != Utf8Step::Character) continue;
    if (const int code = cp437OfTypedCharacter(c); code >= 0) {
      keys.emplace_back(1, static_cast<char>(code));
    }
  }
  return keys;
}

}  // namespace pendula

// The line reader: "? ", typed text echoed on the row with Backspace, Enter ends it,
// and the single item the line must hold.
#include "services/line_reader.h"

#include <optional>

#include "services/keyboard.h"
#include "services/screen/screen.h"

namespace pendula {
namespace {

constexpr unsigned char kBackspace = 8;
constexpr unsigned char kEnter = 13;
// The cursor never enters the last column, so the typed text never wraps to a new row.
constexpr int kLastColumn = 80;

bool isPrintable(unsigned char code) { return (code >= 32 && code <= 126) || code >= 128; }

// Takes keys until Enter, echoing them on the current row; returns the typed text.
std::string typeLine(Screen& screen, Keyboard& keyboard) {
  std::string text;
  for (;;) {
    const std::string key = keyboard.pollKey();
    if (key.empty()) {
      keyboard.idle();
      continue;
    }
    // Cursor and function keys arrive as "\0" plus a scan code; they do nothing here.
    if (key.size() != 1) continue;
    const auto code = static_cast<unsigned char>(key[0]);
    if (code == kEnter) return text;
    if (code == kBackspace) {
      if (text.empty()) continue;
      text.pop_back();
      const int column = screen.cursorColumn();
      if (column > 1) {
        screen.moveCursor(std::nullopt, column - 1);
        screen.printItem(" ");
        screen.moveCursor(std::nullopt, column - 1);
      }
      continue;
    }
    if (isPrintable(code) && screen.cursorColumn() < kLastColumn) {
      text += key;
      screen.printItem(key);
    }
  }
}

// The one item of a typed line, or nothing when the line holds more than one.
std::optional<std::string> singleItem(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  if (text[first] == '"') {
    const auto closing = text.find('"', first + 1);
    if (closing == std::string::npos) return text.substr(first + 1);
    if (text.find_first_not_of(' ', closing + 1) != std::string::npos) return std::nullopt;
    return text.substr(first + 1, closing - first - 1);
  }
  const auto comma = text.find(',');
  if (comma != std::string::npos) return std::nullopt;
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string readLine(Screen& screen, Keyboard& keyboard) {
  for (;;) {
    screen.printItem("? ");
    const std::string text = typeLine(screen, keyboard);
    if (auto item = singleItem(text)) return *item;
    screen.printItem("", After::LineEnd);
    screen.printItem("Redo from start", After::LineEnd);
  }
}

}  // namespace pendula

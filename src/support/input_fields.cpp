// The input fields (digit, integer, single, yes/no) and the key wait: a run of shaded
// cells takes the keys the field's type allows, Enter ends it, an empty entry takes the
// default.
#include <cstdint>
#include <optional>
#include <string>

#include "services/runtime/number_forms.h"
#include "support/demtools.h"

namespace pendula {
namespace {

constexpr char kFill = static_cast<char>(176);  // the light-shade block of code page 437
constexpr unsigned char kCtrlC = 3;
constexpr unsigned char kBackspace = 8;
constexpr unsigned char kEnter = 13;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Decides whether `c` may follow `typed`; returns the character to echo and append.
using Acceptor = std::optional<char> (*)(const std::string& typed, char c);

std::optional<char> acceptDigit(const std::string& typed, char c) {
  if (isDigit(c) && typed.empty()) return c;
  return std::nullopt;
}

std::optional<char> acceptInteger(const std::string& typed, char c) {
  if (c == '-' && typed.empty()) return c;
  if (isDigit(c) && typed.size() < 6) return c;
  return std::nullopt;
}

// A point may never be the eighth character, although a digit may.
std::optional<char> acceptSingle(const std::string& typed, char c) {
  if (c == '-' && typed.empty()) return c;
  if (c == '.' && typed.find('.') == std::string::npos && typed.size() < 7) return c;
  if (isDigit(c) && typed.size() < 8) return c;
  return std::nullopt;
}

std::optional<char> acceptYesNo(const std::string& typed, char c) {
  if (!typed.empty()) return std::nullopt;
  if (c == 'Y' || c == 'y') return 'Y';
  if (c == 'N' || c == 'n') return 'N';
  return std::nullopt;
}

void moveToColumn(Screen& screen, int column) { screen.moveCursor(std::nullopt, column); }

void printBlanks(Screen& screen, int count) {
  if (count > 0) screen.printItem(std::string(static_cast<std::size_t>(count), ' '));
}

// Prints the empty field at the cursor and takes keys until Enter; returns the typed
// text with the cursor right after it (on the field start when nothing was typed).
std::string enterField(Machine& machine, int width, Acceptor accept) {
  Screen& screen = machine.screen;
  std::string typed;
  screen.printItem(std::string(static_cast<std::size_t>(width), kFill));
  moveToColumn(screen, screen.cursorColumn() - width);
  for (;;) {
    const std::string key = machine.keyboard.pollKey();
    if (key.empty()) {
      machine.keyboard.idle();
      continue;
    }
    const auto code = static_cast<unsigned char>(key[0]);
    if (code == kCtrlC) machine.endProgram();
    if (code == kEnter) return typed;
    if (code == kBackspace) {
      if (typed.empty()) continue;
      typed.pop_back();
      moveToColumn(screen, screen.cursorColumn() - 1);
      screen.printItem(std::string(1, kFill));
      moveToColumn(screen, screen.cursorColumn() - 1);
      continue;
    }
    // A cursor or function key starts with code 0, which no field accepts.
    if (const auto echo = accept(typed, key[0])) {
      typed += *echo;
      screen.printItem(std::string(1, *echo));
    }
  }
}

// Prints `form` from one column left of the field start: its sign place falls on the
// prompt's last character, so the number itself starts on the field.
void printDefault(Screen& screen, const std::string& form) {
  moveToColumn(screen, screen.cursorColumn() - 1);
  screen.printItem(form);
}

}  // namespace

std::int16_t Demtools::inputDigit(std::int16_t defaultValue) {
  std::int16_t result = 0;
  step([&] {
    const std::string typed = enterField(machine_, 1, acceptDigit);
    if (!typed.empty()) {
      result = static_cast<std::int16_t>(typed[0] - '0');
      return;
    }
    printDefault(machine_.screen, printedForm(defaultValue));
    result = defaultValue;
  });
  return result;
}

std::int16_t Demtools::inputInteger(std::int16_t defaultValue) {
  constexpr int kWidth = 6;
  std::int16_t result = 0;
  step([&] {
    Screen& screen = machine_.screen;
    for (;;) {
      const std::string typed = enterField(machine_, kWidth, acceptInteger);
      const int length = static_cast<int>(typed.size());
      if (typed.empty()) {
        printDefault(screen, printedForm(defaultValue));
        printBlanks(screen,
                    7 - static_cast<int>(plainForm(defaultValue, NumberKind::Integer16).size()));
        result = defaultValue;
        return;
      }
      const double value = textToNumber(typed);
      if (value >= -32767 && value <= 32767) {
        printBlanks(screen, kWidth - length);
        result = storeInteger16(value);
        return;
      }
      // Refused without a word: a fresh field covers the rejected digits.
      moveToColumn(screen, screen.cursorColumn() - length);
    }
  });
  return result;
}

float Demtools::inputSingle(float defaultValue) {
  constexpr int kWidth = 8;
  float result = 0;
  step([&] {
    Screen& screen = machine_.screen;
    const std::string typed = enterField(machine_, kWidth, acceptSingle);
    if (typed.empty()) {
      printDefault(screen, printedForm(defaultValue));
      printBlanks(screen, 9);
      result = defaultValue;
      return;
    }
    printBlanks(screen, kWidth - static_cast<int>(typed.size()));
    result = storeSingle(textToNumber(typed));
  });
  return result;
}

std::string Demtools::inputYesNo(const std::string& defaultAnswer) {
  std::string result;
  step([&] {
    Screen& screen = machine_.screen;
    std::string typed = enterField(machine_, 1, acceptYesNo);
    if (typed.empty()) {
      screen.printItem(defaultAnswer);
      typed = defaultAnswer;
    }
    screen.printItem("", After::LineEnd);
    result = typed;
  });
  return result;
}

void Demtools::waitForKey(std::string& lastKey) {
  step([&] {
    for (;;) {
      lastKey = machine_.keyboard.pollKey();
      if (!lastKey.empty()) return;
      machine_.keyboard.idle();
    }
  });
}

}  // namespace pendula

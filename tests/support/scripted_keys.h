// Test helpers for the support module: key scripts with named keys, and a scripted
// front-end that snaps the screen at marked moments of a dialog.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "services/screen/screen.h"
#include "test_support.h"

namespace pendula::testing {

// What the screen showed when a poll reached a {snap} mark.
struct Snap {
  std::string dump;
  int row;
  int column;
  int mode;
  std::vector<std::uint8_t> pixels;
};

// A key script: every character is one key; named keys in braces: {Enter}, {BS},
// {Ctrl-C}, {F1} (code 0 plus its scan code), {none} (a poll that finds no key) and
// {snap} (the screen is recorded, and the poll finds no key).
inline const std::string kSnapMark = "\x01snap";

inline std::deque<std::string> parseKeys(std::string_view script) {
  std::deque<std::string> keys;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '{') {
      keys.emplace_back(1, script[i]);
      continue;
    }
    const auto close = script.find('}', i);
    if (close == std::string_view::npos) throw std::invalid_argument("unclosed brace");
    const std::string_view name = script.substr(i + 1, close - i - 1);
    if (name == "Enter") {
      keys.emplace_back("\r");
    } else if (name == "BS") {
      keys.emplace_back("\b");
    } else if (name == "Ctrl-C") {
      keys.emplace_back("\x03");
    } else if (name == "F1") {
      keys.emplace_back(std::string("\0;", 2));
    } else if (name == "none") {
      keys.emplace_back("");
    } else if (name == "snap") {
      keys.push_back(kSnapMark);
    } else {
      throw std::invalid_argument("unknown key name " + std::string(name));
    }
    i = close;
  }
  return keys;
}

class SnapFrontend : public ScriptedFrontend {
 public:
  explicit SnapFrontend(std::string_view script = "") : ScriptedFrontend(parseKeys(script)) {}
  void type(std::string_view script) {
    for (auto& key : parseKeys(script)) push(key);
  }
  std::string poll(const Screen& screen) override {
    std::string key = ScriptedFrontend::poll(screen);
    if (key != kSnapMark) return key;
    snaps.push_back({screen.textDump(), screen.cursorRow(), screen.cursorColumn(), screen.mode(),
                     screen.pixels()});
    return "";
  }
  std::vector<Snap> snaps;
};

}  // namespace pendula::testing

// Parses key scripts: printable characters stand for themselves, braces hold named
// keys, {Key N}, {idle N} and {snap NAME}.
#include "platform/key_script.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

namespace pendula {

namespace {

bool isPrintable(char c) { return c >= 32 && c <= 126; }

// A token as the user can read it in a one-line message: bytes outside printable
// ASCII are shown as \xNN so that the message stays on one line, and a very long
// token (an unterminated brace swallows the rest of the script) is cut short.
std::string shownToken(std::string_view token) {
  constexpr std::size_t kShownLength = 40;
  const bool cut = token.size() > kShownLength;
  if (cut) token = token.substr(0, kShownLength);
  std::string shown;
  for (char c : token) {
    if (isPrintable(c)) {
      shown += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
      shown += hex;
    }
  }
  return cut ? shown + "..." : shown;
}

std::string lowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

struct NamedKey {
  const char* name;  // lower case; names match without regard to case
  std::string key;
};

std::string extended(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

const std::vector<NamedKey>& namedKeys() {
  static const std::vector<NamedKey> keys = {
      {"enter", "\r"},        {"backspace", "\b"},    {"tab", "\t"},
      {"esc", "\x1B"},        {"ctrl-c", "\x03"},     {"up", extended(72)},
      {"down", extended(80)}, {"left", extended(75)}, {"right", extended(77)},
      {"home", extended(71)}, {"end", extended(79)},  {"pgup", extended(73)},
      {"pgdn", extended(81)}, {"ins", extended(82)},  {"del", extended(83)},
      {"f1", extended(59)},   {"f2", extended(60)},   {"f3", extended(61)},
      {"f4", extended(62)},   {"f5", extended(63)},   {"f6", extended(64)},
      {"f7", extended(65)},   {"f8", extended(66)},   {"f9", extended(67)},
      {"f10", extended(68)},  {"f11", extended(133)}, {"f12", extended(134)},
  };
  return keys;
}

// A whole number of decimal digits no larger than `limit`; nothing for anything else.
std::optional<long> wholeNumber(std::string_view text, long limit) {
  if (text.empty()) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return value;
}

// Why a snapshot name is refused, or nothing when it is a plain file name in the
// current directory (no path, not hidden, not empty).
std::optional<std::string> refusedSnapName(std::string_view name) {
  if (name.empty()) return "a snap needs a file name";
  if (name.find('/') != std::string_view::npos) return "a snap name must not contain \"/\"";
  if (name.front() == '.') return "a snap name must not start with \".\"";
  return std::nullopt;
}

// The inside of a brace token, already trimmed: a word and, after blanks, an argument.
KeyToken braceToken(std::string_view inside, std::size_t position, std::string_view token) {
  const auto fail = [&](const std::string& reason) -> KeyToken {
    throw KeyScriptError(position, std::string(token), reason);
  };
  for (char c : inside) {
    if (!isPrintable(c)) fail("only printable ASCII characters may stand inside braces");
  }
  const std::size_t blank = inside.find(' ');
  const std::string word = lowered(inside.substr(0, blank));
  std::string_view argument;
  if (blank != std::string_view::npos) {
    argument = inside.substr(blank);
    argument.remove_prefix(std::min(argument.find_first_not_of(' '), argument.size()));
  }

  if (word == "key") {
    const auto code = wholeNumber(argument, 255);
    if (!code) fail("{Key N} needs a code N from 0 to 255");
    return KeyToken::makeKey(std::string(1, static_cast<char>(*code)));
  }
  if (word == "idle") {
    const auto count = wholeNumber(argument, kMaxIdlePolls);
    if (!count) fail("{idle N} needs a number of polls N from 0 to 2147483647");
    return KeyToken::makeIdle(*count);
  }
  if (word == "snap") {
    if (const auto refused = refusedSnapName(argument)) fail(*refused);
    return KeyToken::makeSnap(std::string(argument));
  }
  if (!argument.empty()) fail("a named key takes no argument");
  for (const NamedKey& named : namedKeys()) {
    if (word == named.name) return KeyToken::makeKey(named.key);
  }
  if (word.empty()) fail("empty braces; write {{ for the key {");
  return fail("unknown key name");
}

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

KeyScriptError::KeyScriptError(std::size_t position, std::string token, std::string reason)
    : std::runtime_error("bad key script token \"" + shownToken(token) + "\" at position " +
                         std::to_string(position) + ": " + reason),
      position_(position),
      token_(std::move(token)),
      reason_(std::move(reason)) {}

KeyScriptError::KeyScriptError(std::size_t line, std::size_t column, std::string token,
                               std::string reason)
    : std::runtime_error("bad key file token \"" + shownToken(token) + "\" at line " +
                         std::to_string(line) + ", column " + std::to_string(column) + ": " +
                         reason),
      line_(line),
      column_(column),
      token_(std::move(token)),
      reason_(std::move(reason)) {}

std::vector<KeyToken> parseKeyScript(std::string_view script) {
  std::vector<KeyToken> tokens;
  std::size_t i = 0;
  while (i < script.size()) {
    const char c = script[i];
    const std::size_t position = i + 1;
    if (c == '{') {
      if (i + 1 < script.size() && script[i + 1] == '{') {
        tokens.push_back(KeyToken::makeKey("{"));
        i += 2;
        continue;
      }
      const std::size_t close = script.find('}', i);
      if (close == std::string_view::npos) {
        throw KeyScriptError(position, std::string(script.substr(i)),
                             "unterminated brace; write {{ for the key {");
      }
      const std::string_view token = script.substr(i, close - i + 1);
      const std::string inside = trimmed(script.substr(i + 1, close - i - 1));
      tokens.push_back(braceToken(inside, position, token));
      i = close + 1;
      continue;
    }
    if (!isPrintable(c)) {
      throw KeyScriptError(position, std::string(1, c),
                           "not a printable ASCII character; use {Key N} for other codes");
    }
    tokens.push_back(KeyToken::makeKey(std::string(1, c)));  // "}" alone is the key "}"
    ++i;
  }
  return tokens;
}

std::vector<KeyToken> parseKeyFile(std::string_view contents) {
  // The script without its line ends, and for each of its characters where it stood.
  std::string script;
  std::vector<std::array<std::size_t, 2>> places;  // line, column
  std::size_t line = 1;
  std::size_t column = 1;
  for (char c : contents) {
    if (c == '\n') {
      ++line;
      column = 1;
      continue;
    }
    if (c != '\r') {
      script += c;
      places.push_back({line, column});
    }
    ++column;
  }
  try {
    return parseKeyScript(script);
  } catch (const KeyScriptError& error) {
    const auto& place = places.at(error.position() - 1);
    throw KeyScriptError(place[0], place[1], error.token(), error.reason());
  }
}

}  // namespace pendula

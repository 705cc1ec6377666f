// Parses key scripts: printable characters stand for themselves, braces hold named
// keys, {Key N}, {idle N} and {snap NAME}.
#include "platform/headless/key_script.h"

#include <algorithm>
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

namespace {

// Entries: kind in the top two bits, the value below.
constexpr std::uint32_t kKindShift = 30;
constexpr std::uint32_t kValueMask = (1u << kKindShift) - 1;
constexpr std::uint32_t kKeyEntry = 0;      // value: the character, or 0x100 | scan code
constexpr std::uint32_t kIdleEntry = 1;     // value: the count
constexpr std::uint32_t kBigIdleEntry = 2;  // value: index into bigCounts_
constexpr std::uint32_t kSnapEntry = 3;     // value: index into snapNames_
constexpr std::uint32_t kExtendedKey = 0x100;

std::uint32_t entry(std::uint32_t kind, std::size_t value) {
  return kind << kKindShift | static_cast<std::uint32_t>(value);
}

}  // namespace

KeyScript::KeyScript(const std::vector<KeyToken>& tokens) {
  entries_.reserve(tokens.size());
  for (const KeyToken& token : tokens) push(token);
}

void KeyScript::push(const KeyToken& token) {
  switch (token.kind) {
    case KeyToken::Kind::Key: {
      const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(token.key[i]); };
      if (token.key.size() == 1) {
        entries_.push_back(entry(kKeyEntry, byte(0)));
      } else if (token.key.size() == 2 && byte(0) == 0) {
        entries_.push_back(entry(kKeyEntry, kExtendedKey | byte(1)));
      } else {
        throw std::invalid_argument("a key is one character or \\0 and a scan code");
      }
      break;
    }
    case KeyToken::Kind::Idle:
      if (token.count >= 0 && token.count <= static_cast<long>(kValueMask)) {
        entries_.push_back(entry(kIdleEntry, static_cast<std::size_t>(token.count)));
      } else {
        entries_.push_back(entry(kBigIdleEntry, bigCounts_.size()));
        bigCounts_.push_back(token.count);
      }
      break;
    case KeyToken::Kind::Snap:
      entries_.push_back(entry(kSnapEntry, snapNames_.size()));
      snapNames_.push_back(token.name);
      break;
  }
}

KeyToken KeyScript::operator[](std::size_t index) const {
  const std::uint32_t e = entries_.at(index);
  const std::uint32_t value = e & kValueMask;
  switch (e >> kKindShift) {
    case kKeyEntry:
      if (value & kExtendedKey) return KeyToken::makeKey(extended(static_cast<int>(value & 0xFF)));
      return KeyToken::makeKey(std::string(1, static_cast<char>(value)));
    case kIdleEntry:
      return KeyToken::makeIdle(static_cast<long>(value));
    case kBigIdleEntry:
      return KeyToken::makeIdle(bigCounts_[value]);
    default:
      return KeyToken::makeSnap(snapNames_[value]);
  }
}

void KeyScript::shrinkToFit() {
  entries_.shrink_to_fit();
  bigCounts_.shrink_to_fit();
  snapNames_.shrink_to_fit();
}

std::vector<KeyToken> KeyScript::tokens() const {
  std::vector<KeyToken> all;
  all.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) all.push_back((*this)[i]);
  return all;
}

KeyScript parseKeyScript(std::string_view script) {
  KeyScript tokens;
  // Every token takes at least one character: room for all of them at once, so the
  // list never has to grow (and be copied) while a large script is read.
  tokens.reserve(script.size());
  std::size_t i = 0;
  while (i < script.size()) {
    const char c = script[i];
    const std::size_t position = i + 1;
    if (c == '{') {
      if (i + 1 < script.size() && script[i + 1] == '{') {
        tokens.push(KeyToken::makeKey("{"));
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
      tokens.push(braceToken(inside, position, token));
      i = close + 1;
      continue;
    }
    if (!isPrintable(c)) {
      throw KeyScriptError(position, std::string(1, c),
                           "not a printable ASCII character; use {Key N} for other codes");
    }
    tokens.push(KeyToken::makeKey(std::string(1, c)));  // "}" alone is the key "}"
    ++i;
  }
  tokens.shrinkToFit();
  return tokens;
}

KeyScript parseKeyFile(std::string_view contents) {
  // The script without its line ends; where a character stood is found again only
  // when an error needs it, so a large file costs no table of places.
  std::string script;
  script.reserve(contents.size());
  for (char c : contents) {
    if (c != '\n' && c != '\r') script += c;
  }
  try {
    return parseKeyScript(script);
  } catch (const KeyScriptError& error) {
    std::size_t line = 1, column = 1, kept = 0;
    for (char c : contents) {
      if (c == '\n') {
        ++line;
        column = 1;
        continue;
      }
      if (c != '\r' && ++kept == error.position()) break;
      ++column;
    }
    throw KeyScriptError(line, column, error.token(), error.reason());
  }
}

}  // namespace pendula

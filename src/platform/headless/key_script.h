// The key-script language of headless runs: keys, named keys in braces, idle polls
// and screen snapshots, parsed into a compact list of tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pendula {

// One step of a key script.
struct KeyToken {
  enum class Kind {
    Key,   // one poll returns `key`
    Idle,  // the next `count` polls find no key
    Snap,  // write `name`.txt and `name`.png of the screen, then go on in the same poll
  };
  Kind kind = Kind::Key;
  std::string key;   // Key: one character, or "\0" plus a PC scan code
  long count = 0;    // Idle
  std::string name;  // Snap: a plain file name in the current directory

  static KeyToken makeKey(std::string key) { return {Kind::Key, std::move(key), 0, {}}; }
  static KeyToken makeIdle(long count) { return {Kind::Idle, {}, count, {}}; }
  static KeyToken makeSnap(std::string name) { return {Kind::Snap, {}, 0, std::move(name)}; }
  bool operator==(const KeyToken&) const = default;
};

// The tokens of a script, four bytes each (a key file of millions of keys stays
// small); `{idle N}` is one token whatever N. Tokens are handed out by value.
class KeyScript {
 public:
  KeyScript() = default;
  // From a list of tokens, as tests and callers build them.
  KeyScript(const std::vector<KeyToken>& tokens);  // NOLINT: implicit on purpose

  // Adds `token`; a key must be one character or "\0" plus a scan code.
  void push(const KeyToken& token);
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  KeyToken operator[](std::size_t index) const;
  // Keeps room for `count` tokens; frees the room kept for more tokens.
  void reserve(std::size_t count) { entries_.reserve(count); }
  void shrinkToFit();

  std::vector<KeyToken> tokens() const;
  bool operator==(const KeyScript& other) const { return tokens() == other.tokens(); }

 private:
  // The top two bits tell the kind (see key_script.cpp), the rest its value.
  std::vector<std::uint32_t> entries_;
  std::vector<long> bigCounts_;  // idle counts too large for an entry
  std::vector<std::string> snapNames_;
};

// A token that is not part of the language. `position` counts characters from 1 in the
// parsed text; `line` and `column` are set (from 1) when the text came from a key file.
class KeyScriptError : public std::runtime_error {
 public:
  KeyScriptError(std::size_t position, std::string token, std::string reason);
  KeyScriptError(std::size_t line, std::size_t column, std::string token, std::string reason);

  std::size_t position() const { return position_; }
  std::size_t line() const { return line_; }  // 0 when not from a file
  std::size_t column() const { return column_; }
  const std::string& token() const { return token_; }
  const std::string& reason() const { return reason_; }

 private:
  std::size_t position_ = 0;
  std::size_t line_ = 0;
  std::size_t column_ = 0;
  std::string token_;
  std::string reason_;
};

// Parses a script given on the command line. Throws KeyScriptError.
KeyScript parseKeyScript(std::string_view script);

// Parses the contents of a key file: its CR and LF bytes are not keys and are dropped
// before parsing; an error names the line and column in the file. Throws KeyScriptError.
KeyScript parseKeyFile(std::string_view contents);

// The largest count `{idle N}` accepts.
inline constexpr long kMaxIdlePolls = 2147483647L;

}  // namespace pendula

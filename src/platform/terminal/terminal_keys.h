// The terminal's key bytes as the emulated keyboard's keys: characters as code-page-437
// bytes, the escape sequences of cursor, editing and function keys as code 0 plus the
// PC scan code, Backspace (DEL) as 8, and a lone Esc as Esc.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace pendula {

// The PC scan code of Ctrl+Tab, which terminals that tell it apart from Tab send as
// "CSI 9;5u" or "CSI 27;5;9~".
inline constexpr int kCtrlTabScan = 148;

// The keys the terminal front-end keeps for itself and never hands to the program.
enum class TerminalAction {
  None,         // a key for the program
  End,          // Ctrl-C: the program ends as its normal end does
  Suspend,      // Ctrl-Z: the terminal is given back and the program stopped
  FastForward,  // Ctrl+Tab, or Ctrl-F where Ctrl+Tab is Tab: full speed on or off
};
TerminalAction terminalActionOf(const std::string& key);

class TerminalKeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  // An Esc byte that nothing follows within this time is the Esc key; a sequence that
  // stays unfinished that long is taken as Esc followed by its bytes as keys.
  static constexpr auto kEscapeWait = std::chrono::milliseconds(30);

  // Bytes read from the terminal at `now`.
  void feed(std::string_view bytes, Clock::time_point now);

  // The next key complete at `now`, or "" when there is none yet.
  std::string next(Clock::time_point now);

  // While bytes wait for the rest of a sequence: when they become keys on their own.
  std::optional<Clock::time_point> deadline() const;

 private:
  enum class Parse { Key, Skip, Incomplete };
  // Reads one key or one ignored sequence from the front of the pending bytes.
  Parse parse(std::string& key, std::size_t& used) const;
  Parse parseEscape(std::string& key, std::size_t& used) const;

  std::string pending_;
  Clock::time_point lastFeed_{};
};

}  // namespace pendula

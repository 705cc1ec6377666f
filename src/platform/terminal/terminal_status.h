// What the terminal shows beside the emulated screen: the progress of a data collection
// with the time it still needs, short notices that stand for a few seconds, and whether
// the run goes at full speed; composed into the terminal's title and its status line.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/frontend.h"

namespace pendula {

// `text` safe to write to a terminal: control characters (C0, DEL, C1) and bytes that
// start no UTF-8 character become "?", so a file name cannot send escape sequences.
std::string printableText(std::string_view text);

// "5:12" for 312 seconds, "1:02:03" from an hour on.
std::string clockText(std::int64_t seconds);

// The progress of a running collection, from the reports of the passes and the times
// they came at: "collecting 1234 / 32000, 5:12 left". The time left follows the rate of
// the last full second, so it adapts when the speed changes.
class CollectionProgress {
 public:
  using Clock = std::chrono::steady_clock;

  void passCompleted(const PassReport& report, Clock::time_point now);
  // What was reported before no longer continues (a restart, a changed step size).
  void restart();

  // A collection runs: it has points still to come.
  bool running() const;

  // The text while a collection runs; nothing otherwise. The time left is added once
  // the rate is known.
  std::optional<std::string> text() const;

 private:
  static constexpr Clock::duration kRateInterval = std::chrono::seconds(1);

  std::int32_t stepCount_ = 0;
  std::int32_t pointsToStore_ = 0;
  // The start of the interval being measured; a step count of -1 while none runs.
  Clock::time_point intervalStart_{};
  std::int64_t intervalStartCount_ = -1;
  double stepsPerSecond_ = 0;  // 0 while unknown
};

// Short messages such as "saved pendula-003.png", each shown for a few seconds.
class Notices {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kShownFor = std::chrono::seconds(4);

  void add(std::string text, Clock::time_point now);
  // The newest notice still standing at `now`, or nothing.
  std::optional<std::string> current(Clock::time_point now) const;

 private:
  std::string text_;
  Clock::time_point until_{};
};

// What the terminal shows beside the screen at one moment.
struct StatusParts {
  std::optional<std::string> progress;  // CollectionProgress::text
  bool fastForward = false;             // running at full speed, never waiting for a frame
  std::optional<std::string> notice;    // Notices::current
};

// The terminal's title: the program's title, then each part after " - ".
std::string statusTitle(const std::string& programTitle, const StatusParts& parts);

// The status line: the parts separated by three blanks, cut to `width` characters.
std::string statusLine(const StatusParts& parts, int width);

}  // namespace pendula

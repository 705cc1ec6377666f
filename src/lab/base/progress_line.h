// The progress line of a long batch run on stderr: steps done of the total, steps per
// second and the time left, redrawn in place and cleared at the end. It shows only on a
// terminal and only once the run has taken half a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "lab/base/step_counter.h"

namespace pendula::lab {

// The text of the line, e.g. "collect: 120000 / 1000000 steps, 2.10 M/s, 0:05 left",
// where `what` is the command.
std::string progressText(const char* what, std::int64_t done, std::int64_t total,
                         double elapsedSeconds);

class ProgressLine : public StepCounter {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = Clock::time_point (*)();
  // The line's text for a count done after so many seconds.
  using Text = std::function<std::string(std::int64_t done, double elapsedSeconds)>;

  // Shows nothing unless `enabled` (stderr is a terminal and no --quiet). The line goes
  // to `out` with the times of `now`.
  ProgressLine(const char* what, std::int64_t total, bool enabled, std::FILE* out = stderr,
               Now now = Clock::now);
  // The same with a text of the caller's: the count may be another than steps.
  ProgressLine(Text text, bool enabled, std::FILE* out = stderr, Now now = Clock::now);
  ~ProgressLine() override;
  void stepsDone(std::int64_t done) override;
  // Clears the line if one was shown.
  void clear();

 private:
  Text text_;
  bool enabled_;
  std::FILE* out_;
  Now now_;
  bool shown_ = false;
  Clock::time_point start_;
  Clock::time_point lastDrawn_;
};

// True when standard error is a terminal.
bool stderrIsTerminal();

}  // namespace pendula::lab

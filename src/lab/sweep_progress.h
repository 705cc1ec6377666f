// The progress line of a sweep on rank 0's stderr: grid points done of the total, the
// steps per second and the time left, redrawn in place and cleared at the end. It shows
// only on a terminal and only once the sweep has taken half a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace pendula::lab {

// The text of the line, e.g. "sweep: 1200 / 10000 points, 81.3 M steps/s, 0:05 left".
// `stepsPerPoint` is 0 when the points take different numbers of steps (a count of
// section points); the rate is then in points per second.
std::string sweepProgressText(std::int64_t done, std::int64_t total, std::int64_t stepsPerPoint,
                              double elapsedSeconds);

class SweepProgress {
 public:
  using Clock = std::chrono::steady_clock;
  // `already` points were done before this run started (a resumed sweep).
  SweepProgress(std::int64_t total, std::int64_t stepsPerPoint, std::int64_t already, bool enabled,
                std::FILE* out = stderr);
  ~SweepProgress();
  void pointsDone(std::int64_t done);
  void clear();

 private:
  std::int64_t total_;
  std::int64_t stepsPerPoint_;
  std::int64_t already_;
  bool enabled_;
  std::FILE* out_;
  bool shown_ = false;
  Clock::time_point start_;
  Clock::time_point lastDrawn_;
};

}  // namespace pendula::lab

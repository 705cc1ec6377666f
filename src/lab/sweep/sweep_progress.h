// The text of a sweep's progress line on rank 0's stderr: grid points done of the total,
// the steps per second and the time left (drawn by ProgressLine).
#pragma once

#include <cstdint>
#include <string>

namespace pendula::lab {

// The text, e.g. "sweep: 1200 / 10000 points, 81.3 M steps/s, 0:05 left". `already`
// points were done before this run started (a resumed sweep): the rate counts only the
// points since. `stepsPerPoint` is 0 when the points take different numbers of steps (a
// count of section points); the rate is then in points per second.
std::string sweepProgressText(std::int64_t done, std::int64_t total, std::int64_t already,
                              std::int64_t stepsPerPoint, double elapsedSeconds);

}  // namespace pendula::lab

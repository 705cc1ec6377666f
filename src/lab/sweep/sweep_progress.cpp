// The text of a sweep's progress line.
#include "lab/sweep/sweep_progress.h"

#include <cstdio>

namespace pendula::lab {

namespace {

// "81.3 M", "950 k", "12" of a rate.
std::string scaled(double rate) {
  char text[32];
  // The checks go from the largest unit down, so 81300000 skips the first and gives "81.3 M";
  // below 1000 no unit is added.
  if (rate >= 1e9) {
    std::snprintf(text, sizeof text, "%.3g G", rate / 1e9);
  } else if (rate >= 1e6) {
    std::snprintf(text, sizeof text, "%.3g M", rate / 1e6);
  } else if (rate >= 1e3) {
    std::snprintf(text, sizeof text, "%.3g k", rate / 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.3g", rate);
  }
  return text;
}

}  // namespace

std::string sweepProgressText(std::int64_t done, std::int64_t total, std::int64_t already,
                              std::int64_t stepsPerPoint, double elapsedSeconds) {
  std::string text = "sweep: " + std::to_string(done) + " / " + std::to_string(total) + " points";
  // With no time elapsed the rate is 0, and the return below keeps the time left from being
  // divided by it.
  const double rate = elapsedSeconds > 0 ? static_cast<double>(done - already) / elapsedSeconds : 0;
  if (rate <= 0) return text;
  text += ", " + (stepsPerPoint > 0 ? scaled(rate * static_cast<double>(stepsPerPoint)) + " steps/s"
                                    : scaled(rate) + " points/s");
  // Adding 0.5 before the cast rounds to the nearest second: 8800 points left at 1760 a second
  // give 5.5, cut to 5, shown as "0:05".
  const long long left = static_cast<long long>(static_cast<double>(total - done) / rate + 0.5);
  char clock[48];
  if (left >= 3600) {
    // 3725 seconds give 1, 62 % 60 = 2 and 5, shown as "1:02:05".
    std::snprintf(clock, sizeof clock, ", %lld:%02lld:%02lld left", left / 3600, left / 60 % 60,
                  left % 60);
  } else {
    std::snprintf(clock, sizeof clock, ", %lld:%02lld left", left / 60, left % 60);
  }
  return text + clock;
}

}  // namespace pendula::lab

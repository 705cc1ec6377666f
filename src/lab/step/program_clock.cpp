// The notes of the program model's float clock.
#include "lab/step/program_clock.h"

#include <cmath>
#include <cstdio>

namespace pendula::lab {

namespace {

std::string shown(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

void ClockWatch::noteChange(float before, float after) {
  // Both lie within a factor of two of each other: their difference is exact.
  const float advance = after - before;
  last_ = advance;
  if (advance == 0) {
    if (!stopped_) {
      notes_.push_back("the program's float clock stops at t = " + shown(before));
    }
    stopped_ = true;
    return;
  }
  if (!bent_ && std::fabs(static_cast<double>(advance) - step_) > 1e-4 * step_) {
    notes_.push_back("the program's float clock advances by " + shown(advance) + " instead of " +
                     shown(step_) + " from t = " + shown(before));
    bent_ = true;
  }
}

}  // namespace pendula::lab

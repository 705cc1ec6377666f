// Finding the period of a section sequence.
#include "lab/measures/period.h"

#include <cmath>
#include <numbers>

namespace pendula::lab {

namespace {

// The remainder takes off the nearest whole number of turns: 3.1 and -3.1 differ by 6.2, which
// becomes about -0.083, so they lie 0.083 apart.
double angleApart(double a, double b) {
  return std::abs(std::remainder(a - b, 2 * std::numbers::pi));
}

bool within(const SectionPoint& a, const SectionPoint& b, double tolerance) {
  return angleApart(a.rightAngle, b.rightAngle) <= tolerance &&
         std::abs(a.rightVelocity - b.rightVelocity) <= tolerance &&
         angleApart(a.leftAngle, b.leftAngle) <= tolerance &&
         std::abs(a.leftVelocity - b.leftVelocity) <= tolerance;
}

}  // namespace

// Tries p upwards, so a sequence that stays at one point gives 1 and not a multiple. Ten points
// allow p up to 5; fewer than two give 0.
int sectionPeriod(std::span<const SectionPoint> points, double tolerance) {
  for (int p = 1; p <= kMaxPeriod && points.size() >= 2 * static_cast<std::size_t>(p); ++p) {
    bool repeats = true;
    for (std::size_t i = 0; repeats && i + p < points.size(); ++i) {
      repeats = within(points[i], points[i + p], tolerance);
    }
    if (repeats) return p;
  }
  return 0;
}

}  // namespace pendula::lab

// The period of a sequence of section points: the smallest p from 1 to 32 after which
// every point comes back within a tolerance.
#pragma once

#include <span>

namespace pendula::lab {

// One point of the drive's section: angles wrapped to (-pi, pi], and velocities (a
// float's value in the program model).
struct SectionPoint {
  double rightAngle, rightVelocity, leftAngle, leftVelocity;
};

inline constexpr int kMaxPeriod = 32;

// The smallest p in 1 ... kMaxPeriod such that the sequence holds at least two full
// periods (2p points) and every point i with i + p in the sequence lies within
// `tolerance` of point i + p in each component (angle differences taken around the
// circle); 0 when there is none.
int sectionPeriod(std::span<const SectionPoint> points, double tolerance);

}  // namespace pendula::lab

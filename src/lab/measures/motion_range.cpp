// Angle ranges and the kind of motion.
#include "lab/measures/motion_range.h"

#include <algorithm>
#include <numbers>

namespace pendula::lab {

MotionKind AngleRange::kind() const {
  const double covered = max - min;
  return covered > 2 * std::numbers::pi ? MotionKind::Rotating : MotionKind::Oscillating;
}

const char* motionName(MotionKind kind) {
  return kind == MotionKind::Rotating ? "rotating" : "oscillating";
}

}  // namespace pendula::lab

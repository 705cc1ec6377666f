// Wrapping a float angle: its exact remainder by whole turns, rounded to a float once.
#include "lab/measures/wrap_angle.h"

#include <cmath>
#include <limits>

#include "lab/step/exact_turns.h"

namespace pendula::lab {

float wrapAngle(float angle) {
  if (!std::isfinite(angle)) return std::numeric_limits<float>::quiet_NaN();
  const float result = ExactRemainder(angle).nearestFloat();
  // The float nearest a value just above -pi is the float nearest -pi, which lies below
  // it; the same angle a turn up is just above pi, and the float nearest that is the
  // float nearest pi, the one float past pi a wrapped angle may be.
  constexpr float kNearestPi = static_cast<float>(M_PI);
  return result == -kNearestPi ? kNearestPi : result;
}

}  // namespace pendula::lab

// Wrapping in extended precision, so that the float angle's distance to the nearest
// multiple of 2 pi is found before it is rounded.
#include "lab/measures/wrap_angle.h"

#include <cmath>

namespace pendula::lab {

float wrapAngle(float angle) {
  const long double twoPi = 2 * M_PIl;
  const long double a = angle;
  return static_cast<float>(a - twoPi * std::ceil((a - M_PIl) / twoPi));
}

}  // namespace pendula::lab

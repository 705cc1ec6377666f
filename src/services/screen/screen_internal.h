// The limits, the column count and the rounding that the screen's text, mapping and drawing share.
#pragma once

#include <algorithm>
#include <cmath>

namespace pendula::screen_internal {

inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kColumns = 80;

// Pixel coordinates are kept within this bound before any integer arithmetic, so
// no conversion overflows and the products of the line stepping fit 64 bits.
inline constexpr long double kCoordinateLimit = 1 << 24;

// The nearest integer, ties to even, of a value kept inside the coordinate bound.
inline long long roundClamped(long double value) {
  value = std::clamp(value, -kCoordinateLimit, kCoordinateLimit);
  // rint rounds in the default mode, ties to even; the whole number it gives is exact
  // in double, whose conversion needs no switch of the x87 rounding mode.
  return static_cast<long long>(static_cast<double>(std::rint(value)));
}

}  // namespace pendula::screen_internal

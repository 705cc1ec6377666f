// An angle less its nearest whole number of turns of 2 pi, found exactly enough that
// one rounding gives the nearest float or double, for any angle a double can hold.
#pragma once

#include <array>
#include <cstdint>

namespace pendula::lab {

// `angle` - 2 pi k for the whole number k nearest angle / (2 pi), so in (-pi, pi]: a
// 256-bit mantissa times a power of two with a sign, within 2^-120 of its size. An angle
// within [-pi, pi] is its own remainder; an infinite or NaN angle gives NaN.
class ExactRemainder {
 public:
  explicit ExactRemainder(double angle);

  // The float nearest the remainder, for every float angle (tried one by one).
  float nearestFloat() const;
  // The double nearest the remainder, unless that lies within 2^-67 of a last place from
  // halfway between two doubles, where the error bound cannot tell them apart (the
  // nearer of the two then).
  double nearestDouble() const;

 private:
  double itself_ = 0;     // the angle, when it is its own remainder or no number
  bool reduced_ = false;  // whether the fields below hold the remainder
  bool negative_ = false;
  std::array<std::uint64_t, 4> mantissa_{};  // least significant word first; 0 or bit 254/255 set
  int exponent_ = 0;                         // of the mantissa's bit 0
};

}  // namespace pendula::lab

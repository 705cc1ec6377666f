// Wrapping a float angle exactly: a float is m * 2^e with a 24-bit integer m, so its
// number of turns x / (2 pi) = m * (2^e / (2 pi)) needs only the bits of 1 / (2 pi) from
// place e on (the earlier ones give whole turns). The turns' fraction is found in 192-bit
// fixed point, taken times 2 pi in 256-bit integers and rounded to a float once.
//
// Error: the fraction is short of the true one by less than m * 2^-192 < 2^-168 turns,
// and the 128 bits kept of it and of 2 pi lose less than 2^-126 of the result each. No
// float lies nearer than 6.4e-9 (2^-27) to a whole number of turns, so the value before
// its one rounding is within 2^-100 of a float's last place; and no float's wrapped
// value lies nearer than 2^-31 of a last place to halfway between two floats (both found
// by trying every float), so the rounding gives the nearest float every time.
#include "lab/measures/wrap_angle.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace pendula::lab {

namespace {

using Word = std::uint64_t;
using Wide = unsigned __int128;

// 1 / (2 pi) in 320 bits after the binary point, least significant word first.
constexpr std::array<Word, 5> kTurnsPerRadian = {0x6dc91b8e909374b8, 0x7f9458eaf7aef158,
                                                 0x36d8a5664f10e410, 0x7f09d5f47d4d3770,
                                                 0x28be60db9391054a};
// 2 pi * 2^125, rounded down.
constexpr Word kTwoPiHigh = 0xc90fdaa22168c234;
constexpr Word kTwoPiLow = 0xc4c6628b80dc1cd1;

// 64 bits of `words` (least significant first) from bit `at` on; bits past the end are 0.
template <std::size_t N>
Word bitsFrom(const std::array<Word, N>& words, int at) {
  const std::size_t index = static_cast<std::size_t>(at / 64);
  const int offset = at % 64;
  const Word low = index < N ? words[index] >> offset : 0;
  const Word high = offset != 0 && index + 1 < N ? words[index + 1] << (64 - offset) : 0;
  return low | high;
}

// The fraction of the turns of m * 2^e, in 192 bits (least significant word first):
// m times the bits of 1 / (2 pi) from place e + 1 to e + 192, modulo 1.
std::array<Word, 3> turnsFraction(Word m, int e) {
  const int shift = 128 - e;
  std::array<Word, 3> fraction{};
  Wide carry = 0;
  for (int k = 0; k < 3; ++k) {
    carry += Wide{m} * bitsFrom(kTurnsPerRadian, shift + 64 * k);
    fraction[static_cast<std::size_t>(k)] = static_cast<Word>(carry);
    carry >>= 64;
  }
  return fraction;  // the carry out of the top word is whole turns
}

// 2^192 - value, for value above 0.
std::array<Word, 3> negated(const std::array<Word, 3>& value) {
  std::array<Word, 3> result{};
  Wide borrow = 1;  // two's complement: the inverted bits plus one
  for (std::size_t k = 0; k < 3; ++k) {
    borrow += static_cast<Word>(~value[k]);
    result[k] = static_cast<Word>(borrow);
    borrow >>= 64;
  }
  return result;
}

// The float nearest `mantissa` * 2^`exponent` for a 256-bit mantissa (least significant
// word first) whose top bit is bit 254 or 255, ties to even.
float roundedFloat(const std::array<Word, 4>& mantissa, int exponent) {
  const int top = mantissa[3] >> 63 != 0 ? 255 : 254;
  const int dropped = top - 23;  // bits below the float's 24
  Word kept = bitsFrom(mantissa, dropped) & ((Word{1} << 24) - 1);
  const bool half = (bitsFrom(mantissa, dropped - 1) & 1) != 0;
  bool below = false;  // any bit under the half
  for (int at = 0; at < dropped - 1; at += 64) {
    Word bits = bitsFrom(mantissa, at);
    if (dropped - 1 - at < 64) bits &= (Word{1} << (dropped - 1 - at)) - 1;
    below = below || bits != 0;
  }
  if (half && (below || (kept & 1) != 0)) ++kept;  // 2^24 is a float as well
  return std::ldexp(static_cast<float>(kept), exponent + dropped);
}

// The wrapped value of m * 2^e for a 24-bit m and m * 2^e above pi.
float wrapAbove(Word m, int e) {
  std::array<Word, 3> fraction = turnsFraction(m, e);
  // A fraction from one half on is the turn's rest below the next whole turn.
  const bool negative = fraction[2] >> 63 != 0;
  if (negative) fraction = negated(fraction);
  // The fraction's top 128 bits, with the place of its leading bit.
  const int lead = fraction[2] != 0   ? 191 - std::countl_zero(fraction[2])
                   : fraction[1] != 0 ? 127 - std::countl_zero(fraction[1])
                                      : 63 - std::countl_zero(fraction[0]);
  const int from = lead - 127;  // the bit that becomes the top 128 bits' bit 0
  const Wide leading = from >= 0
                           ? (Wide{bitsFrom(fraction, from + 64)} << 64) | bitsFrom(fraction, from)
                           : ((Wide{fraction[1]} << 64) | fraction[0]) << -from;  // lead < 127
  // leading * (2 pi * 2^125) in 256 bits.
  const Word a[2] = {static_cast<Word>(leading), static_cast<Word>(leading >> 64)};
  const Word b[2] = {kTwoPiLow, kTwoPiHigh};
  std::array<Word, 4> product{};
  for (int i = 0; i < 2; ++i) {
    Wide carry = 0;
    for (int j = 0; j < 2; ++j) {
      carry += Wide{a[i]} * b[j] + product[static_cast<std::size_t>(i + j)];
      product[static_cast<std::size_t>(i + j)] = static_cast<Word>(carry);
      carry >>= 64;
    }
    product[static_cast<std::size_t>(i + 2)] = static_cast<Word>(carry);
  }
  // fraction = leading * 2^(from - 192), 2 pi = kTwoPi * 2^-125.
  const float size = roundedFloat(product, from - 192 - 125);
  return negative ? -size : size;
}

}  // namespace

float wrapAngle(float angle) {
  if (!std::isfinite(angle)) return std::numeric_limits<float>::quiet_NaN();
  const float size = std::fabs(angle);
  if (static_cast<double>(size) <= M_PI) return angle;  // no float lies within 1e-16 of pi
  int exponent = 0;
  const float fraction = std::frexp(size, &exponent);  // size = fraction * 2^exponent
  const auto m = static_cast<Word>(std::ldexp(fraction, 24));
  const float wrapped = wrapAbove(m, exponent - 24);
  const float result = angle < 0 ? -wrapped : wrapped;
  // The float nearest a value just above -pi is the float nearest -pi, which lies below
  // it; the same angle a turn up is just above pi, and the float nearest that is the
  // float nearest pi, the one float past pi a wrapped angle may be.
  constexpr float kNearestPi = static_cast<float>(M_PI);
  return result == -kNearestPi ? kNearestPi : result;
}

}  // namespace pendula::lab

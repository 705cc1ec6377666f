// Reducing a double angle by whole turns exactly: a double is m * 2^e with a 53-bit
// integer m, so its number of turns x / (2 pi) = m * (2^e / (2 pi)) needs only the bits
// of 1 / (2 pi) from place e on (the earlier ones give whole turns). The turns' fraction
// is found in 256-bit fixed point, its nearest half-open turn (-1/2, 1/2] taken times
// 2 pi in 256-bit integers and rounded once, to a float or a double.
//
// Error: the fraction is short of the true one by less than m * 2^-256 < 2^-203 turns,
// and the 128 bits kept of it and of 2 pi lose less than 2^-126 of the result each. A
// float lies no nearer than 6.4e-9 (2^-27) to a whole number of turns, and a double no
// nearer than 4.7e-19 (2^-61, the least distance of a double from a multiple of pi / 2),
// so the value is within 2^-120 of its own size before the one rounding: within 2^-96 of
// a float's last place, 2^-67 of a double's. No float's remainder lies nearer than 2^-31
// of a last place to halfway between two floats (both found by trying every float), so
// the float is the nearest one every time.
#include "lab/step/exact_turns.h"

#include <bit>
#include <cmath>

namespace pendula::lab {

namespace {

using Word = std::uint64_t;
using Wide = unsigned __int128;

// 1 / (2 pi) in 1280 bits after the binary point, least significant word first: enough
// for the largest double's exponent and 256 bits more.
constexpr std::array<Word, 20> kTurnsPerRadian = {
    0xfc33ef0826bd0d87, 0x1580cc11bf1edaea, 0x9afed7ec47e35742, 0xcf41ce7de294a4ba,
    0x5d49eeb1faf97c5e, 0xd3d18fd9a797fa8b, 0xdb4d9fb3c9f2c26d, 0xfbcbc462d6829b47,
    0xc7fe25fff7816603, 0x272117e2ef7e4a0e, 0x4e64758e60d4ce7d, 0x3a671c09ad17df90,
    0xba208d7d4baed121, 0x3f877ac72c4a69cf, 0x01924bba82746487, 0x6dc91b8e909374b8,
    0x7f9458eaf7aef158, 0x36d8a5664f10e410, 0x7f09d5f47d4d3770, 0x28be60db9391054a};
constexpr int kTableBits = 1280;
// 2 pi * 2^125, rounded down.
constexpr Word kTwoPiHigh = 0xc90fdaa22168c234;
constexpr Word kTwoPiLow = 0xc4c6628b80dc1cd1;

// 64 bits of `words` (least significant first) from bit `at` on; bits outside are 0.
template <std::size_t N>
Word bitsFrom(const std::array<Word, N>& words, int at) {
  if (at <= -64) return 0;
  if (at < 0) return words[0] << -at;
  const std::size_t index = static_cast<std::size_t>(at / 64);
  const int offset = at % 64;
  const Word low = index < N ? words[index] >> offset : 0;
  const Word high = offset != 0 && index + 1 < N ? words[index + 1] << (64 - offset) : 0;
  return low | high;
}

// The fraction of the turns of m * 2^e in 256 bits: m times the bits of 1 / (2 pi) from
// place e + 1 to e + 256, modulo 1.
std::array<Word, 4> turnsFraction(Word m, int e) {
  const int shift = kTableBits - 256 - e;
  std::array<Word, 4> fraction{};
  Wide carry = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    carry += Wide{m} * bitsFrom(kTurnsPerRadian, shift + 64 * static_cast<int>(k));
    fraction[k] = static_cast<Word>(carry);
    carry >>= 64;
  }
  return fraction;  // the carry out of the top word is whole turns
}

// 2^256 - value, for value above 0.
std::array<Word, 4> negated(const std::array<Word, 4>& value) {
  std::array<Word, 4> result{};
  Wide borrow = 1;  // two's complement: the inverted bits plus one
  for (std::size_t k = 0; k < 4; ++k) {
    borrow += static_cast<Word>(~value[k]);
    result[k] = static_cast<Word>(borrow);
    borrow >>= 64;
  }
  return result;
}

int leadingBit(const std::array<Word, 4>& value) {
  for (int k = 3; k >= 0; --k) {
    const Word word = value[static_cast<std::size_t>(k)];
    if (word != 0) return 64 * k + 63 - std::countl_zero(word);
  }
  return -1;
}

// The mantissa rounded to `bits` significant bits, ties to even, as a double times a
// power of two (exact while bits <= 53).
double rounded(const std::array<Word, 4>& mantissa, int exponent, int bits) {
  const int top = leadingBit(mantissa);
  if (top < 0) return 0;
  const int dropped = top + 1 - bits;  // bits below the kept ones
  Word kept = bitsFrom(mantissa, dropped) & ((Word{1} << bits) - 1);
  const bool half = (bitsFrom(mantissa, dropped - 1) & 1) != 0;
  bool below = false;  // any bit under the half
  for (int at = 0; at < dropped - 1; at += 64) {
    Word part = bitsFrom(mantissa, at);
    if (dropped - 1 - at < 64) part &= (Word{1} << (dropped - 1 - at)) - 1;
    below = below || part != 0;
  }
  if (half && (below || (kept & 1) != 0)) ++kept;  // 2^bits is exact as well
  return std::ldexp(static_cast<double>(kept), exponent + dropped);
}

}  // namespace

ExactRemainder::ExactRemainder(double angle) {
  // Within [-pi, pi] (the double nearest pi lies below it), or no number.
  if (!(std::fabs(angle) <= M_PI) && std::isfinite(angle)) {
    reduced_ = true;
  } else {
    itself_ = std::isfinite(angle) ? angle : std::nan("");
    return;
  }
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(angle), &exponent);  // |angle| = f * 2^exponent
  const auto m = static_cast<Word>(std::ldexp(fraction, 53));
  std::array<Word, 4> turns = turnsFraction(m, exponent - 53);
  // A fraction from one half on is the turn's rest below the next whole turn.
  negative_ = turns[3] >> 63 != 0;
  if (negative_) turns = negated(turns);
  if (angle < 0) negative_ = !negative_;
  // The fraction's top 128 bits: `from` is the bit that becomes their bit 0.
  const int from = leadingBit(turns) - 127;
  const Wide leading = (Wide{bitsFrom(turns, from + 64)} << 64) | bitsFrom(turns, from);
  // leading * (2 pi * 2^125) in 256 bits.
  const Word a[2] = {static_cast<Word>(leading), static_cast<Word>(leading >> 64)};
  const Word b[2] = {kTwoPiLow, kTwoPiHigh};
  for (std::size_t i = 0; i < 2; ++i) {
    Wide carry = 0;
    for (std::size_t j = 0; j < 2; ++j) {
      carry += Wide{a[i]} * b[j] + mantissa_[i + j];
      mantissa_[i + j] = static_cast<Word>(carry);
      carry >>= 64;
    }
    mantissa_[i + 2] = static_cast<Word>(carry);
  }
  // fraction = leading * 2^(from - 256), 2 pi = kTwoPi * 2^-125.
  exponent_ = from - 256 - 125;
}

float ExactRemainder::nearestFloat() const {
  if (!reduced_) return static_cast<float>(itself_);
  // Rounded to 24 bits once: the double holds the float's value exactly.
  const auto size = static_cast<float>(rounded(mantissa_, exponent_, 24));
  return negative_ ? -size : size;
}

double ExactRemainder::nearestDouble() const {
  if (!reduced_) return itself_;
  const double size = rounded(mantissa_, exponent_, 53);
  return negative_ ? -size : size;
}

}  // namespace pendula::lab

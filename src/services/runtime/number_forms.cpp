// The text forms of numbers (digit rounding, plain and scientific notation), the
// conversion of text into a number, and the checked stores of a result.
//
// Printing works on the exact decimal expansion of the value: the first 17
// significant digits are taken without rounding, then rounded half-up to 16 digits
// and, for the kinds with a budget of 7, rounded half-up once more on the 8th digit
// of that result. The double rounding is deliberate: 1.2345674999999998 shows as
// 1.234568 because its 16-digit form is 1.234567500000000.
#include "services/runtime/number_forms.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "services/runtime/errors.h"

namespace pendula {
namespace {

static_assert(std::numeric_limits<long double>::digits == 64,
              "results are computed with a 64-bit mantissa");

constexpr int kExactDigits = 17;  // digits taken from the exact expansion

// The leading digits of a positive finite value, truncated: value = 0.d1 d2 ... x 10^exponent.
struct LeadingDigits {
  char digits[kExactDigits];  // '0' ... '9', d1 != '0'
  int exponent;
};

using U128 = unsigned __int128;

int bitWidth(U128 x) {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  if (high != 0) return 128 - __builtin_clzll(high);
  const auto low = static_cast<std::uint64_t>(x);
  return low == 0 ? 0 : 64 - __builtin_clzll(low);
}

constexpr std::array<U128, 56> kPowersOfFive = [] {
  std::array<U128, 56> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 5;
  return powers;
}();

// Writes the decimal digits of x (no leading zeros) to out; returns their count.
int decimalDigits(U128 x, char* out) {
  constexpr std::uint64_t kChunk = 1000000000000000000ull;  // 10^18
  std::uint64_t parts[3];
  int count = 0;
  do {
    parts[count++] = static_cast<std::uint64_t>(x % kChunk);
    x /= kChunk;
  } while (x != 0);
  int length = 0;
  char scratch[20];
  for (int i = count - 1; i >= 0; --i) {
    std::uint64_t part = parts[i];
    int n = 0;
    do {
      scratch[n++] = static_cast<char>('0' + part % 10);
      part /= 10;
    } while (part != 0);
    if (i != count - 1) {
      while (n < 18) scratch[n++] = '0';  // inner chunks keep their leading zeros
    }
    while (n > 0) out[length++] = scratch[--n];
  }
  return length;
}

// Copies the first digits of `text` (length `length`) into `result`, padding with zeros.
void takeLeading(const char* text, int length, LeadingDigits& result) {
  for (int i = 0; i < kExactDigits; ++i) result.digits[i] = i < length ? text[i] : '0';
}

// Fast exact path: value = f x 2^e as an integer times a power of ten that fits in
// 128 bits. Covers every float of ordinary size and doubles with short expansions.
bool leadingDigitsExact128(double value, LeadingDigits& result) {
  int binaryExponent = 0;
  const double fraction = std::frexp(value, &binaryExponent);  // value = fraction x 2^exp
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  int shift = binaryExponent - 53;
  if (mantissa == 0) return false;
  const int trailing = __builtin_ctzll(mantissa);
  mantissa >>= trailing;
  shift += trailing;

  U128 scaled = mantissa;
  int tenPower = 0;  // value = scaled x 10^-tenPower
  if (shift >= 0) {
    if (bitWidth(scaled) + shift > 128) return false;
    scaled <<= shift;
  } else {
    // f / 2^k = f x 5^k / 10^k; a product of an a-bit and a b-bit number has at most a+b bits
    tenPower = -shift;
    if (tenPower >= static_cast<int>(kPowersOfFive.size())) return false;
    const U128 power = kPowersOfFive[tenPower];
    if (bitWidth(scaled) + bitWidth(power) > 128) return false;
    scaled *= power;
  }
  char text[40];
  const int length = decimalDigits(scaled, text);
  takeLeading(text, length, result);
  result.exponent = length - tenPower;
  return true;
}

// General exact path through the C library, whose conversion of a double is exact.
// With 40 digits printed, the first 17 are exact unless rounding at the 40th digit
// carried into them, which leaves digits 18 to 40 all zero; then the full expansion
// (at most 767 significant digits) is printed instead.
void leadingDigitsPrinted(double value, LeadingDigits& result) {
  char text[840];
  std::snprintf(text, sizeof text, "%.39e", value);
  bool carried = true;
  for (int i = kExactDigits + 1; i <= 40; ++i) {  // text[1] is the point
    if (text[i] != '0') {
      carried = false;
      break;
    }
  }
  if (carried) std::snprintf(text, sizeof text, "%.800e", value);
  char digits[kExactDigits];
  digits[0] = text[0];
  for (int i = 1; i < kExactDigits; ++i) digits[i] = text[i + 1];
  takeLeading(digits, kExactDigits, result);
  const char* exponentText = std::strchr(text, 'e');
  result.exponent = std::atoi(exponentText + 1) + 1;
}

// Raises the digit at `last` by one with carries. Returns true when the carry ran out
// of the first digit (all digits were 9).
bool roundUp(char* digits, int last) {
  for (int i = last; i >= 0; --i) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

// Rounds the 17 exact digits to `budget` digits: first to 16 on the 17th digit, then,
// for a smaller budget, on the digit after the budget. Returns the digit count after
// trailing zeros are dropped.
int roundToBudget(LeadingDigits& number, int budget) {
  char* digits = number.digits;
  auto roundAt = [&](int keep) {
    if (digits[keep] >= '5' && roundUp(digits, keep - 1)) {
      digits[0] = '1';
      for (int i = 1; i < keep; ++i) digits[i] = '0';
      ++number.exponent;
    }
  };
  roundAt(16);
  if (budget < 16) roundAt(budget);
  int count = budget;
  while (count > 1 && digits[count - 1] == '0') --count;
  return count;
}

int digitBudget(NumberKind kind) {
  return kind == NumberKind::Integer32 || kind == NumberKind::Double ? 16 : 7;
}

char exponentLetter(NumberKind kind) { return kind == NumberKind::Double ? 'D' : 'E'; }

}  // namespace

std::string plainForm(double value, NumberKind kind) {
  if (!std::isfinite(value)) raiseError(6);  // only an unchecked overflow makes one
  char out[48];
  int length = 0;
  if (value == 0) {
    out[length++] = ' ';
    out[length++] = '0';
    return std::string(out, length);
  }
  out[length++] = value < 0 ? '-' : ' ';
  const double magnitude = std::fabs(value);

  LeadingDigits number;
  if (!leadingDigitsExact128(magnitude, number)) leadingDigitsPrinted(magnitude, number);
  const int budget = digitBudget(kind);
  const int count = roundToBudget(number, budget);
  const int exponent = number.exponent;
  const int lastPower = exponent - count;
  const char* digits = number.digits;

  if (std::abs(lastPower) <= budget && exponent <= budget) {
    if (exponent >= 1) {
      for (int i = 0; i < exponent; ++i) out[length++] = i < count ? digits[i] : '0';
      if (count > exponent) {
        out[length++] = '.';
        for (int i = exponent; i < count; ++i) out[length++] = digits[i];
      }
    } else {
      out[length++] = '.';
      for (int i = 0; i < -exponent; ++i) out[length++] = '0';
      for (int i = 0; i < count; ++i) out[length++] = digits[i];
    }
  } else {
    out[length++] = digits[0];
    if (count > 1) {
      out[length++] = '.';
      for (int i = 1; i < count; ++i) out[length++] = digits[i];
    }
    out[length++] = exponentLetter(kind);
    const int shown = exponent - 1;
    out[length++] = shown < 0 ? '-' : '+';
    const int size = std::abs(shown);
    if (size >= 100) out[length++] = static_cast<char>('0' + size / 100);
    out[length++] = static_cast<char>('0' + size / 10 % 10);
    out[length++] = static_cast<char>('0' + size % 10);
  }
  return std::string(out, length);
}

std::string printedForm(double value, NumberKind kind) {
  std::string text = plainForm(value, kind);
  text.push_back(' ');
  return text;
}

namespace {

// Reads the characters of a number, passing over the white space allowed inside it.
class NumberScanner {
 public:
  explicit NumberScanner(std::string_view text) : text_(text) {}

  // Skips the blanks, tabs and line feeds before the number; returns false when a
  // carriage return comes first, which no number may start with.
  bool skipLeadingSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n'))
      ++pos_;
    return pos_ >= text_.size() || text_[pos_] != '\r';
  }
  // The next character of the number, or '\0' at the end of the text.
  char peek() {
    while (pos_ < text_.size() && isInnerSpace(text_[pos_])) ++pos_;
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  char peekUpper() {
    const char c = peek();
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  void advance() { ++pos_; }

 private:
  static bool isInnerSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool isWholeWithin16Bits(double value) {
  return value == std::floor(value) && value >= -32768.0 && value <= 32767.0;
}

// The type mark after a number: "!" and "#" always pass, "%" only after a whole
// number within 16 bits, "&" only after a number without point or exponent.
void readTypeMark(NumberScanner& scanner, double value, bool pointOrExponent) {
  const char mark = scanner.peek();
  if (mark == '%') {
    if (!isWholeWithin16Bits(value)) raiseError(13);
  } else if (mark == '&') {
    if (pointOrExponent) raiseError(13);
  } else if (mark != '!' && mark != '#') {
    return;
  }
  scanner.advance();
}

int digitValue(char upper) {
  if (upper >= '0' && upper <= '9') return upper - '0';
  if (upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
  return 99;
}

// A whole number after "&H", "&O" or "&". The digits are turned into a hexadecimal
// text for strtod, which rounds correctly.
double readBasedNumber(NumberScanner& scanner) {
  int base = 8;
  const char letter = scanner.peekUpper();
  if (letter == 'H' || letter == 'O') {
    base = letter == 'H' ? 16 : 8;
    scanner.advance();
  }
  const int bitsPerDigit = base == 16 ? 4 : 3;
  constexpr int kMaxBits = 1100;  // anything longer is far beyond the 64-bit range
  std::string bits;               // significant bits, most significant first
  for (;;) {
    const int digit = digitValue(scanner.peekUpper());
    if (digit >= base) break;
    scanner.advance();
    for (int b = bitsPerDigit - 1; b >= 0; --b) {
      const bool bit = (digit >> b) & 1;
      if (bits.empty() && !bit) continue;
      bits.push_back(bit ? '1' : '0');
    }
    if (static_cast<int>(bits.size()) > kMaxBits) raiseError(6);
  }
  double value = 0;
  if (!bits.empty()) {
    bits.insert(0, (4 - bits.size() % 4) % 4, '0');
    std::string hex = "0x";
    for (std::size_t i = 0; i < bits.size(); i += 4) {
      const int nibble = (bits[i] - '0') * 8 + (bits[i + 1] - '0') * 4 + (bits[i + 2] - '0') * 2 +
                         (bits[i + 3] - '0');
      hex.push_back("0123456789ABCDEF"[nibble]);
    }
    hex += "p0";
    value = std::strtod(hex.c_str(), nullptr);
    if (std::isinf(value)) raiseError(6);
  }
  readTypeMark(scanner, value, false);
  return value;
}

// A decimal number: sign, digits with at most one point, then an exponent.
double readDecimalNumber(NumberScanner& scanner) {
  constexpr int kSignificantDigits = 18;
  constexpr long kExponentCap = 1000000;  // far beyond any finite result, and no overflow

  bool negative = false;
  if (const char sign = scanner.peek(); sign == '+' || sign == '-') {
    negative = sign == '-';
    scanner.advance();
  }
  char significant[kSignificantDigits];
  int count = 0;
  long scale = 0;  // value = significant x 10^scale
  bool point = false;
  for (;;) {
    const char c = scanner.peek();
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      if (count == 0 && c == '0') {
        if (point) --scale;  // a leading zero only moves the point
      } else if (count < kSignificantDigits) {
        significant[count++] = c;
        if (point) --scale;
      } else if (!point) {
        ++scale;  // a digit past those that count still moves the point
      }
    } else {
      break;
    }
    scanner.advance();
  }

  bool exponentMark = false;
  long exponent = 0;
  if (const char letter = scanner.peekUpper(); letter == 'E' || letter == 'D') {
    exponentMark = true;
    scanner.advance();
    bool exponentNegative = false;
    if (const char sign = scanner.peek(); sign == '+' || sign == '-') {
      exponentNegative = sign == '-';
      scanner.advance();
    }
    for (char c = scanner.peek(); c >= '0' && c <= '9'; c = scanner.peek()) {
      if (exponent < kExponentCap) exponent = exponent * 10 + (c - '0');
      scanner.advance();
    }
    if (exponentNegative) exponent = -exponent;
  }

  double value = 0;
  if (count > 0) {
    const long power = scale + exponent;
    // The first digit is not zero, so the value lies in [10^(power+count-1), 10^(power+count)).
    if (power + count - 1 > 308) raiseError(6);
    if (power + count >= -400) {
      char text[kSignificantDigits + 16];
      std::memcpy(text, significant, count);
      std::snprintf(text + count, sizeof text - count, "e%ld", power);
      value = std::strtod(text, nullptr);
      if (std::isinf(value)) raiseError(6);
    }
    if (negative && value != 0) value = -value;
  }
  readTypeMark(scanner, value, point || exponentMark);
  return value;
}

}  // namespace

double textToNumber(std::string_view text) {
  NumberScanner scanner(text);
  if (!scanner.skipLeadingSpace()) return 0;
  if (scanner.peek() == '&') {
    scanner.advance();
    return readBasedNumber(scanner);
  }
  return readDecimalNumber(scanner);
}

float storeSingle(long double value) {
  if (std::isnan(value)) raiseError(6);
  // Halfway between the largest float and 2^128; from here on the nearest float is
  // infinite (the tie goes to the even side, 2^128).
  constexpr long double kOverflowEdge = 0x1.ffffffp+127L;
  if (std::fabs(value) >= kOverflowEdge) raiseError(6);
  return static_cast<float>(value);
}

namespace {

// Nearest whole number, ties to even, independent of the current rounding mode.
long double nearestWhole(long double value) {
  const long double below = std::floor(value);
  const long double rest = value - below;
  if (rest > 0.5L) return below + 1;
  if (rest < 0.5L) return below;
  return std::fmod(below, 2.0L) == 0 ? below : below + 1;
}

}  // namespace

std::int16_t storeInteger16(long double value) {
  if (std::isnan(value)) raiseError(6);
  const long double whole = nearestWhole(value);
  if (whole < -32768.0L || whole > 32767.0L) raiseError(6);
  return static_cast<std::int16_t>(whole);
}

std::int32_t storeInteger32(long double value) {
  if (std::isnan(value)) raiseError(6);
  const long double whole = nearestWhole(value);
  if (whole < -2147483648.0L || whole > 2147483647.0L) raiseError(6);
  return static_cast<std::int32_t>(whole);
}

long double checkedDivide(long double numerator, long double denominator) {
  if (denominator == 0) raiseError(numerator == 0 || std::isnan(numerator) ? 6 : 11);
  const long double quotient = numerator / denominator;
  if (!std::isfinite(quotient)) raiseError(6);  // overflow or an invalid operand
  return quotient;
}

}  // namespace pendula

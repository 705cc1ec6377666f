// The text forms of numbers on the screen and in files, and the conversion of
// typed or read text back into a number, with the checked stores of its result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pendula {

// The four kinds of number the program prints; each has its own digit budget.
enum class NumberKind { Integer16, Integer32, Single, Double };

// The sign place (blank or minus), the notation, then one blank: what printItem writes.
std::string printedForm(double value, NumberKind kind);
inline std::string printedForm(float value) { return printedForm(value, NumberKind::Single); }
inline std::string printedForm(std::int16_t value) {
  return printedForm(value, NumberKind::Integer16);
}
inline std::string printedForm(std::int32_t value) {
  return printedForm(value, NumberKind::Integer32);
}

// The printed form without its trailing blank.
std::string plainForm(double value, NumberKind kind);

// Reads a number from the left of `text` as a 64-bit float. Raises 13 for a
// misplaced type mark and 6 beyond the 64-bit range.
double textToNumber(std::string_view text);

// Stores a result into a 32-bit float: nearest value, ties to even; a magnitude
// beyond the 32-bit range or an invalid result (NaN) raises 6.
float storeSingle(long double value);

// Stores a result into a 16-bit integer: nearest whole number, ties to even; outside
// -32768 ... 32767 (or NaN) raises 6.
std::int16_t storeInteger16(long double value);

// The same for a 32-bit integer.
std::int32_t storeInteger32(long double value);

// numerator / denominator in extended precision; a zero denominator raises 11.
long double checkedDivide(long double numerator, long double denominator);

}  // namespace pendula

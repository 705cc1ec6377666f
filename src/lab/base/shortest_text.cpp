// Shortest round-trip texts of floats and doubles.
#include "lab/base/shortest_text.h"

#include <charconv>
#include <cstdio>

namespace pendula::lab {

namespace {

// Formats a float or double in its own type, since widening 0.1f to double first would give a
// longer text than "0.1"; to_chars writes no terminator, so result.ptr ends the copy. roundedText
// instead limits the significant digits.
template <class T>
std::string shortest(T value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string shortestText(float value) { return shortest(value); }
std::string shortestText(double value) { return shortest(value); }

std::string roundedText(double value, int significant) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*g", significant, value);
  return buffer;
}

}  // namespace pendula::lab

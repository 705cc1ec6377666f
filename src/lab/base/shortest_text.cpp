// Shortest round-trip texts of floats and doubles.
#include "lab/base/shortest_text.h"

#include <charconv>

namespace pendula::lab {

namespace {

template <class T>
std::string shortest(T value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string shortestText(float value) { return shortest(value); }
std::string shortestText(double value) { return shortest(value); }

}  // namespace pendula::lab

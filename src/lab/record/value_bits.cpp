// Float and double bits as hexadecimal text.
#include "lab/record/value_bits.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace pendula::lab {

std::string floatBits(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", bits);
  return text;
}

std::string doubleBits(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(bits));
  return text;
}

float floatFromBits(const std::string& text) {
  if (text.size() != 10 || text.compare(0, 2, "0x") != 0 ||
      text.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos) {
    throw std::invalid_argument("not the bits of a float");
  }
  const auto bits = static_cast<std::uint32_t>(std::stoul(text.substr(2), nullptr, 16));
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  if (!std::isfinite(value)) throw std::invalid_argument("not a finite float");
  return value;
}

double doubleFromBits(const std::string& text) {
  if (text.size() != 18 || text.compare(0, 2, "0x") != 0 ||
      text.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos) {
    throw std::invalid_argument("not the bits of a double");
  }
  const auto bits = static_cast<std::uint64_t>(std::stoull(text.substr(2), nullptr, 16));
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  if (!std::isfinite(value)) throw std::invalid_argument("not a finite double");
  return value;
}

}  // namespace pendula::lab

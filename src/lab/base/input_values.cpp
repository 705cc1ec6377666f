// Reading the lab's number options with the program's own conversion and ranges.
#include "lab/base/input_values.h"

#include <charconv>
#include <cmath>
#include <regex>

#include "lab/base/lab_errors.h"
#include "services/runtime/errors.h"
#include "services/runtime/number_forms.h"

namespace pendula::lab {

namespace {

// A whole number text of the conversion: decimal with an optional point, exponent (E or
// D) and type mark, or a hexadecimal (&H) or octal (&O, &) whole number. The conversion
// itself stops at the first character it cannot use; an option value must be a number
// and nothing else.
bool isNumberText(const std::string& text) {
  static const std::regex number(
      "[ \\t]*(?:[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[EeDd][+-]?[0-9]+)?[!#]?"
      "|&[Hh][0-9A-Fa-f]+|&[Oo]?[0-7]+)[ \\t]*");
  return std::regex_match(text, number);
}

bool inRange(double value, ValueRange range) {
  switch (range) {
    case ValueRange::Any:
      return true;
    case ValueRange::Velocity:
      return value >= -10 && value <= 10;
    case ValueRange::Friction:
      return value >= 0 && value <= 1;
    case ValueRange::NonNegative:
      return value >= 0;
    case ValueRange::Coupling:
      return value >= 0 && value <= 5;
    case ValueRange::Positive:
      return value > 0;
  }
  return false;
}

[[noreturn]] void refuse(const std::string& option, const std::string& text,
                         const std::string& accepted) {
  throw UsageError(option + " takes " + accepted + ", not " + inQuotes(text));
}

}  // namespace

std::string describe(ValueRange range) {
  switch (range) {
    case ValueRange::Any:
      return "a number within the float range";
    case ValueRange::Velocity:
      return "a number from -10 to 10";
    case ValueRange::Friction:
      return "a number from 0 to 1";
    case ValueRange::NonNegative:
      return "a number of 0 or more";
    case ValueRange::Coupling:
      return "a number from 0 to 5";
    case ValueRange::Positive:
      return "a number above 0";
  }
  return "";
}

float readModelValue(const std::string& option, const std::string& text, ValueRange range) {
  if (!isNumberText(text)) refuse(option, text, describe(range));
  float value = 0;
  try {
    value = storeSingle(textToNumber(text));
  } catch (const RunError&) {
    // Beyond the 64-bit range of the conversion or the 32-bit range of the store.
    refuse(option, text, describe(range));
  }
  if (!inRange(value, range)) refuse(option, text, describe(range));
  return value;
}

bool acceptsValue(double value, ValueRange range) {
  return std::isfinite(value) && inRange(value, range);
}

std::string describeOde(ValueRange range) {
  return range == ValueRange::Any ? "a finite number" : describe(range);
}

double readOdeValue(const std::string& option, const std::string& text, ValueRange range) {
  if (!isNumberText(text)) refuse(option, text, describeOde(range));
  std::string digits;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '!' || c == '#' || c == '+') continue;
    digits += (c == 'D' || c == 'd') ? 'e' : c;
  }
  double value = 0;
  if (digits.front() == '&') {
    try {
      value = textToNumber(text);
    } catch (const RunError&) {
      refuse(option, text, describeOde(range));
    }
  } else {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) {
      refuse(option, text, describeOde(range));
    }
  }
  if (!std::isfinite(value) || !inRange(value, range)) refuse(option, text, describeOde(range));
  return value;
}

std::int64_t readCount(const std::string& option, const std::string& text, std::int64_t lowest,
                       std::int64_t highest) {
  const std::string accepted =
      "a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest);
  std::int64_t value = 0;
  if (text.empty()) refuse(option, text, accepted);
  for (const char c : text) {
    if (c < '0' || c > '9' || value > highest) refuse(option, text, accepted);
    value = value * 10 + (c - '0');
  }
  if (value < lowest || value > highest) refuse(option, text, accepted);
  return value;
}

}  // namespace pendula::lab

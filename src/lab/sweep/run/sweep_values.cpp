// The ten sweep values and the reading of their option text.
#include "lab/sweep/run/sweep_values.h"

#include <charconv>
#include <regex>

#include "lab/base/input_values.h"
#include "lab/base/lab_errors.h"
#include "lab/base/model_input_fields.h"
#include "main/value_ranges.h"
#include "services/runtime/errors.h"
#include "services/runtime/number_forms.h"

namespace pendula::lab {

namespace {

constexpr std::array<SweepValueInfo, kSweepValueCount> kInfo{{
    {"right-friction", "right_friction", "a number from 0 to 1", ranges::friction, 0.01f},
    {"drive-amplitude", "drive_amplitude", "a number of 0 or more", ranges::nonNegative, 1.0f},
    {"drive-frequency", "drive_frequency", "a number of 0 or more", ranges::nonNegative, 1.0f},
    {"left-friction", "left_friction", "a number from 0 to 1", ranges::friction, 0.01f},
    {"coupling", "coupling", "a number from 0 to 5", ranges::coupling, 0.2f},
    {"step-size", "step_size", "a number above 0", ranges::positive, 0.02f},
    {"right-angle", "right_angle", "a number within the float range", ranges::anyValue, 0.0f},
    {"right-velocity", "right_velocity", "a number from -10 to 10", ranges::velocity, 3.0f},
    {"left-angle", "left_angle", "a number within the float range", ranges::anyValue, 0.0f},
    {"left-velocity", "left_velocity", "a number from -10 to 10", ranges::velocity, 0.0f},
}};

// The number texts of the conversion: decimal with an optional point, exponent (E or D)
// and type mark, or a hexadecimal (&H) or octal (&O, &) whole number. The conversion
// itself stops at the first character it cannot use; an option must be a number only.
bool isNumberText(const std::string& text) {
  static const std::regex number(
      "[ \\t]*(?:[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[EeDd][+-]?[0-9]+)?[!#]?"
      "|&[Hh][0-9A-Fa-f]+|&[Oo]?[0-7]+)[ \\t]*");
  return std::regex_match(text, number);
}

}  // namespace

const SweepValueInfo& infoOf(SweepValue value) { return kInfo[static_cast<int>(value)]; }

std::optional<SweepValue> sweepValueNamed(std::string_view option) {
  for (int i = 0; i < kSweepValueCount; ++i) {
    if (option == kInfo[i].option) return static_cast<SweepValue>(i);
  }
  return std::nullopt;
}

SweepInputs::SweepInputs() {
  for (int i = 0; i < kSweepValueCount; ++i) values[i] = kInfo[i].startUp;
}

std::string quotedText(std::string_view text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte <= 126) {
      quoted += c;
    } else {
      quoted += "\\x";
      quoted += digits[byte >> 4];
      quoted += digits[byte & 15];
    }
  }
  return quoted + "\"";
}

double readNumberText(const std::string& what, const std::string& text) {
  const auto refuse = [&] {
    throw SweepUsageError(what + " takes a number, not " + quotedText(text));
  };
  if (!isNumberText(text)) refuse();
  try {
    return textToNumber(text);
  } catch (const RunError&) {
    refuse();  // beyond the 64-bit range of the conversion
  }
  return 0;
}

float readSweepValue(SweepValue value, const std::string& text) {
  const SweepValueInfo& info = infoOf(value);
  const std::string option = std::string("--") + info.option;
  const auto refuse = [&] {
    throw SweepUsageError(option + " takes " + info.accepted + ", not " + quotedText(text));
  };
  if (!isNumberText(text)) refuse();
  float stored = 0;
  try {
    stored = storeSingle(textToNumber(text));
  } catch (const RunError&) {
    refuse();  // beyond the 64-bit range of the conversion or the 32-bit range of the store
  }
  if (!info.accepts(stored)) refuse();
  return stored;
}

namespace {

// The range the dialog's field of `value` takes, by the option's name.
ValueRange rangeOf(SweepValue value) {
  const std::string_view option = infoOf(value).option;
  for (const ModelInputField& field : kModelInputFields) {
    if (option == field.name) return field.range;
  }
  return ValueRange::Any;
}

}  // namespace

SweepInputs startUpInputs(LabModel model) {
  SweepInputs inputs;
  if (model == LabModel::Program) return inputs;
  const OdeInputs defaults;
  for (int i = 0; i < kSweepValueCount; ++i) {
    const std::string_view option = kInfo[i].option;
    for (const ModelInputField& field : kModelInputFields) {
      if (option == field.name) inputs.values[i] = defaults.*field.odeMember;
    }
  }
  return inputs;
}

double readOdeSweepValue(SweepValue value, const std::string& text) {
  try {
    return readOdeValue(std::string("--") + infoOf(value).option, text, rangeOf(value));
  } catch (const UsageError& error) {
    throw SweepUsageError(error.what());
  }
}

bool odeAccepts(SweepValue value, double number) { return acceptsValue(number, rangeOf(value)); }

double readOdeNumberText(const std::string& what, const std::string& text) {
  try {
    return readOdeValue(what, text, ValueRange::Any);
  } catch (const UsageError&) {
    throw SweepUsageError(what + " takes a finite number, not " + quotedText(text));
  }
}

std::string valueText(LabModel model, double value) {
  return model == LabModel::Ode ? shortestText(value) : shortestText(static_cast<float>(value));
}

}  // namespace pendula::lab

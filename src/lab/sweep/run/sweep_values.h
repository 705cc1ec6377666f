// The ten values a sweep can set or vary: their option names, their CSV column names,
// the ranges the parameter dialog accepts, and reading them from option text.
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "lab/base/shortest_text.h"

namespace pendula::lab {

// In the order of the parameter dialog's parameters, then the initial state.
enum class SweepValue {
  RightFriction,
  DriveAmplitude,
  DriveFrequency,
  LeftFriction,
  Coupling,
  StepSize,
  RightAngle,
  RightVelocity,
  LeftAngle,
  LeftVelocity,
};
inline constexpr int kSweepValueCount = 10;

struct SweepValueInfo {
  const char* option;    // "drive-amplitude": the option and --vary name
  const char* column;    // "drive_amplitude": the CSV column and HDF5 attribute
  const char* accepted;  // the dialog's range in words
  bool (*accepts)(float);
  float startUp;  // the program's start-up value
};

const SweepValueInfo& infoOf(SweepValue value);
std::optional<SweepValue> sweepValueNamed(std::string_view option);

// The ten values of one run, as the dialogs store them.
struct SweepInputs {
  std::array<float, kSweepValueCount> values;
  SweepInputs();  // the start-up values
  float& operator[](SweepValue v) { return values[static_cast<int>(v)]; }
  float operator[](SweepValue v) const { return values[static_cast<int>(v)]; }
};

// A command line the sweep cannot obey; the message is the one line to show.
struct SweepUsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// `text` quoted for a message, bytes outside printable ASCII as \xNN.
std::string quotedText(std::string_view text);

// A number option's text by the program's own text-to-number rules, as a 64-bit
// float. The whole text must be a number. Throws SweepUsageError naming `what`.
double readNumberText(const std::string& what, const std::string& text);

// `text` stored as the dialog stores `value`, within its range; throws SweepUsageError.
float readSweepValue(SweepValue value, const std::string& text);

}  // namespace pendula::lab

// The ten values a sweep can set or vary: their option names, their CSV column names,
// the ranges the parameter dialog accepts, and reading them from option text.
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "lab/base/lab_model.h"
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

// The ten values of one run: as the dialogs store them (floats) in the program model,
// doubles in the ode model.
struct SweepInputs {
  std::array<double, kSweepValueCount> values;
  SweepInputs();  // the program model's start-up values
  double& operator[](SweepValue v) { return values[static_cast<int>(v)]; }
  double operator[](SweepValue v) const { return values[static_cast<int>(v)]; }
};

// The start-up values of `model`: the dialog's floats, or the doubles nearest them.
SweepInputs startUpInputs(LabModel model);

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

// `text` as the ode model reads `value`: the nearest double, within its range; throws
// SweepUsageError.
double readOdeSweepValue(SweepValue value, const std::string& text);

// Whether the ode model takes `number` for `value`.
bool odeAccepts(SweepValue value, double number);

// A number of the ode model (FROM and TO of --vary): the nearest double of a finite
// number text; throws SweepUsageError naming `what`.
double readOdeNumberText(const std::string& what, const std::string& text);

// The shortest text of a value of `model`: a float's in the program model.
std::string valueText(LabModel model, double value);

}  // namespace pendula::lab

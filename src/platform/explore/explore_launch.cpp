// The animation of a chosen point: the dialog's field texts, the key script and the
// child process.
#include "platform/explore/explore_launch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/runtime/number_forms.h"

extern char** environ;

namespace pendula {

namespace {

constexpr std::size_t kFieldWidth = 8;

// `magnitude` with `decimals` digits after the point, rounded up or down, as the field
// takes it: no leading zero before the point, no trailing zeros after it.
std::optional<std::string> fixedText(bool negative, double magnitude, int decimals, bool up) {
  const double scale = std::pow(10.0, decimals);
  const double scaled = up ? std::ceil(magnitude * scale) : std::floor(magnitude * scale);
  if (scaled >= 1e8) return std::nullopt;  // more digits than the field holds
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, scaled / scale);
  std::string text = buffer;
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text.rfind("0.", 0) == 0) text.erase(0, 1);
  if (text.empty()) text = "0";
  if (negative && text != "0") text.insert(0, "-");
  // A point may not be the eighth character of the field.
  if (text.size() > kFieldWidth || (text.size() == kFieldWidth && text.back() == '.')) {
    return std::nullopt;
  }
  return text;
}

float readBack(const std::string& text) { return static_cast<float>(textToNumber(text)); }

}  // namespace

FieldText fieldTextFor(double value, bool (*accepts)(float)) {
  const float wanted = static_cast<float>(value);
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  std::optional<std::string> nearest;
  double nearestDistance = 0;
  for (int decimals = 0; decimals < static_cast<int>(kFieldWidth); ++decimals) {
    for (bool up : {false, true}) {
      const std::optional<std::string> text = fixedText(negative, magnitude, decimals, up);
      if (!text) continue;
      const float read = readBack(*text);
      if (read == wanted) return {*text, true};
      const double distance = std::fabs(double(read) - value);
      if (accepts(read) && (!nearest || distance < nearestDistance)) {
        nearest = text;
        nearestDistance = distance;
      }
    }
  }
  // Beyond eight digits: the largest the field holds.
  if (!nearest) nearest = negative ? "-9999999" : "99999999";
  return {*nearest, false};
}

std::string animationKeys(const lab::SweepInputs& inputs, bool screenSetUp,
                          std::vector<std::string>* inexact) {
  using lab::SweepValue;
  // The dialog's order of questions.
  constexpr SweepValue kAsked[] = {
      SweepValue::RightAngle,     SweepValue::RightVelocity,  SweepValue::RightFriction,
      SweepValue::DriveAmplitude, SweepValue::DriveFrequency, SweepValue::LeftAngle,
      SweepValue::LeftVelocity,   SweepValue::LeftFriction,   SweepValue::Coupling,
      SweepValue::StepSize,
  };
  std::string keys = screenSetUp ? "" : "{Enter}{Enter}";
  keys += "N";
  for (SweepValue value : kAsked) {
    const lab::SweepValueInfo& info = lab::infoOf(value);
    const FieldText field = fieldTextFor(inputs[value], info.accepts);
    if (!field.exact && inexact) inexact->push_back(info.option);
    keys += field.text + "{Enter}";
  }
  return keys;
}

pid_t spawnThisProgram(const std::vector<std::string>& arguments, std::string* error) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The explorer's notes are its own: an animation it starts writes none into them.
  std::vector<char*> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).starts_with("PENDULA_STATS=")) continue;
    environment.push_back(*entry);
  }
  environment.push_back(nullptr);
  pid_t pid = -1;
  const int failure =
      posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environment.data());
  if (failure != 0) {
    if (error) *error = std::strerror(failure);
    return -1;
  }
  return pid;
}

void reapEnded(std::vector<pid_t>& pids) {
  pids.erase(std::remove_if(pids.begin(), pids.end(),
                            [](pid_t pid) {
                              int status = 0;
                              return waitpid(pid, &status, WNOHANG) != 0;
                            }),
             pids.end());
}

}  // namespace pendula

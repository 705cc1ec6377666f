// Small runs of the reference step written as the files `collect` writes, for the
// tests of the pictures: CSV rows and .dat angle files.
#pragma once

#include <charconv>
#include <filesystem>
#include <string>
#include <vector>

#include "lab/base/model_inputs.h"
#include "lab/plot/series_input.h"
#include "main/pendulum_model.h"
#include "services/runtime/number_forms.h"
#include "test_support.h"

namespace pendula::lab::testing {

// A run of the reference step: parameters and start as given, `ignore` steps of
// transient, then `rows` rows, one every `every` steps.
inline Trajectory referenceRun(const PendulumParams& params, SimState start, int ignore, int rows,
                               int every = 1) {
  PendulumParams p = params;
  p.halfStep = storeSingle(static_cast<long double>(p.stepSize) / 2);
  p.sixthStep = storeSingle(static_cast<long double>(p.stepSize) / 6);
  SimState s = start;
  auto step = [&]() {
    rk4Step(p, s);
    s.time = storeSingle(static_cast<long double>(s.time) + p.stepSize);
    ++s.stepCount;
  };
  for (int i = 0; i < ignore; ++i) step();
  Trajectory run;
  for (int r = 0; r < rows; ++r) {
    for (int k = 0; k < every; ++k) step();
    run.step.push_back(s.stepCount);
    run.time.push_back(s.time);
    run.rightAngle.push_back(s.rightAngle);
    run.rightVelocity.push_back(s.rightVelocity);
    run.leftAngle.push_back(s.leftAngle);
    run.leftVelocity.push_back(s.leftVelocity);
  }
  return run;
}

inline std::string shortest(float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The CSV `collect` writes for `run`.
inline std::string csvOf(const Trajectory& run) {
  std::string text = std::string(kCollectHeader) + "\n";
  for (std::size_t i = 0; i < run.size(); ++i) {
    text += std::to_string(run.step[i]) + "," + shortest(run.time[i]) + "," +
            shortest(run.rightAngle[i]) + "," + shortest(run.rightVelocity[i]) + "," +
            shortest(run.leftAngle[i]) + "," + shortest(run.leftVelocity[i]) + "\n";
  }
  return text;
}

// The comment lines that start a CSV of `collect` for a run of `p` in `model`.
inline std::string runHeaderOf(const PendulumParams& p, const std::string& model = "ode") {
  const auto line = [](const std::string& key, float value) {
    return "# " + key + " " + shortest(value) + "\n";
  };
  std::string text = "# pendula 1.0 collect\n# model " + model + "\n";
  if (model == "ode") text += "# integrator rk4\n";
  text += line("step-size", p.stepSize) + "# right-angle 0\n# right-velocity 3\n" +
          line("right-friction", p.rightFriction) + line("drive-amplitude", p.driveAmplitude) +
          line("drive-frequency", p.driveFrequency) + "# left-angle 0\n# left-velocity 0\n" +
          line("left-friction", p.leftFriction) + line("coupling", p.coupling) +
          "# ignore 0\n# every 1\n";
  return text;
}

// A .dat file of `angles`: eight printed forms a line, CR LF, only full lines.
inline std::string datOf(const std::vector<float>& angles) {
  std::string text;
  for (std::size_t line = 0; line + 8 <= angles.size(); line += 8) {
    for (std::size_t k = 0; k < 8; ++k) text += printedForm(angles[line + k]);
    text += "\r\n";
  }
  return text;
}

// Start-up parameters and state.
inline PendulumParams startParams() {
  PendulumParams p;
  SimState s;
  setDefaults(p, s);
  return p;
}
inline SimState startState() {
  PendulumParams p;
  SimState s;
  setDefaults(p, s);
  return s;
}

// The run values of `p` as a picture takes them.
inline OdeInputs valuesOf(const PendulumParams& p) {
  OdeInputs values;
  values.rightFriction = p.rightFriction;
  values.driveAmplitude = p.driveAmplitude;
  values.driveFrequency = p.driveFrequency;
  values.leftFriction = p.leftFriction;
  values.coupling = p.coupling;
  values.stepSize = p.stepSize;
  return values;
}

}  // namespace pendula::lab::testing

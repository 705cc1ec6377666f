// Everything a batch collection run needs: the ten values of the parameter dialog, the
// point counts, the output files and how the CSV is sampled.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pendula::lab {

// The model's inputs as the dialogs store them: 32-bit floats.
struct ModelInputs {
  float rightFriction = 0.01f;
  float driveAmplitude = 1.0f;
  float driveFrequency = 1.0f;
  float leftFriction = 0.01f;
  float coupling = 0.2f;
  float stepSize = 0.02f;
  float rightAngle = 0.0f;
  float rightVelocity = 3.0f;
  float leftAngle = 0.0f;
  float leftVelocity = 0.0f;
};

inline constexpr std::int64_t kMaxCount = 2147483647;  // 2^31 - 1

struct CollectSettings {
  ModelInputs model;
  std::int64_t ignore = 0;    // transient steps before the first sample
  std::int64_t store = 8000;  // samples
  std::optional<std::string> leftFile = "l-pend.dat";
  std::optional<std::string> rightFile = "r-pend.dat";
  std::optional<std::string> csvFile;
  std::int64_t every = 1;             // the CSV keeps every K-th row
  std::optional<float> sectionPhase;  // the CSV holds the drive's section at this phase
  std::optional<std::string> recordFile;
  bool referenceStep = false;  // force the reference Runge-Kutta step
  bool quiet = false;          // no progress line
};

}  // namespace pendula::lab

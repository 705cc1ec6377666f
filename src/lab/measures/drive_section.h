// The stroboscopic section of the drive: the state at each crossing of the drive phase
// Omega * t past a given phase (mod 2 pi), interpolated between the two steps around it.
// `collect --section`, the sweep's section measures and the live analysis panel all
// take their points from here, so they agree to the bit.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "main/pendulum_model.h"

namespace pendula::lab {

// An interpolated section value beyond the float range (the steps around it are still
// finite, but huge); `quantity` names it: "right_angle", "right_velocity", ...
struct SectionOverflow : std::runtime_error {
  explicit SectionOverflow(const std::string& quantity)
      : std::runtime_error("the section's " + quantity + " leaves the float range"),
        quantity(quantity) {}
  std::string quantity;
};

// One crossing: the step nearer to it, its time and the interpolated state.
struct SectionCrossing {
  std::int64_t step = 0;
  float time = 0;
  float rightAngle = 0;
  float rightVelocity = 0;
  float leftAngle = 0;
  float leftVelocity = 0;
};

// The most crossings one step may hold: a drive that turns more often within a step has
// no section worth the name, and collect and the sweep refuse it beforehand. Beyond it
// the finder stops looking, so no drive, however fast, can hold up a run.
inline constexpr int kMaxCrossingsPerStep = 1000;

// Whether a run with this drive frequency and step size can cross a phase more than
// kMaxCrossingsPerStep times in one step.
bool driveTooFastForSection(float driveFrequency, float stepSize);

// The crossings of phase `phase` + 2 pi k within the step from `before` (step n - 1) to
// `now` (step n), appended to `points` in the order of time. Each state is the cubic
// Hermite interpolation between the two steps with the model's slopes at both ends.
// Throws SectionOverflow when one of them leaves the float range; the crossings found
// before it in the step are appended.
void appendSectionPoints(const PendulumParams& params, float phase, std::int64_t n,
                         const SimState& before, const SimState& now,
                         std::vector<SectionCrossing>& points);

// Follows a run step by step and reports its crossings of `phase` + 2 pi k, as
// appendSectionPoints finds them.
class DriveSection {
 public:
  explicit DriveSection(float phase) : phase_(phase) {}
  // The state the next step starts from.
  void start(const PendulumParams& params, const SimState& state);
  // Step n has reached `now`: each crossing since the previous state goes to `found`.
  void advance(std::int64_t n, const SimState& now,
               const std::function<void(const SectionCrossing&)>& found);

 private:
  float phase_;
  PendulumParams params_{};
  SimState previous_{};
  std::vector<SectionCrossing> crossings_;
};

}  // namespace pendula::lab

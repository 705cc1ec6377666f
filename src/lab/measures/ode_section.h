// The stroboscopic section of the ode model: the state at each crossing of the drive
// phase W t past a given phase (mod 2 pi), found from the exact drive phase of the two
// steps around it and interpolated between them in double.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "lab/step/ode/ode_model.h"

namespace pendula::lab {

// One crossing: the step nearer to it, its time and the interpolated state (the angles
// as whole turns and a remainder).
struct OdeCrossing {
  std::int64_t step = 0;
  double time = 0;
  TurnAngle right;
  double rightVelocity = 0;
  TurnAngle left;
  double leftVelocity = 0;
};

// Whether a drive turns more than kMaxCrossingsPerStep - 1 times in a step (the same
// bound as the program model's section).
bool odeDriveTooFastForSection(double driveFrequency, double stepSize);

// The crossings of `phase` + 2 pi k within the step from `before` to `now` (the next
// step), appended in the order of time. Each state is the cubic Hermite interpolation
// between the two steps with the model's slopes at both ends.
void appendOdeSectionPoints(const OdeParams& params, double phase, const OdeState& before,
                            const OdeState& now, std::vector<OdeCrossing>& points);

// Follows a run step by step and reports its crossings, as appendOdeSectionPoints
// finds them.
class OdeDriveSection {
 public:
  explicit OdeDriveSection(double phase) : phase_(phase) {}
  void start(const OdeParams& params, const OdeState& state);
  void advance(const OdeState& now, const std::function<void(const OdeCrossing&)>& found);

 private:
  double phase_;
  OdeParams params_{};
  OdeState previous_{};
  std::vector<OdeCrossing> crossings_;
};

}  // namespace pendula::lab

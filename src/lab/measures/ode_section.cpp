// The ode model's drive-phase section: crossings from the exact drive phase and their
// Hermite interpolation in double.
#include "lab/measures/ode_section.h"

#include <cmath>

#include "lab/measures/drive_section.h"
#include "lab/step/ode/ode_slopes.h"

namespace pendula::lab {

namespace {

// Cubic Hermite interpolation at fraction s of an interval of length h between the
// values y0, y1 with slopes d0, d1.
double hermite(double s, double h, double y0, double d0, double y1, double d1) {
  const double s2 = s * s;
  const double s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * y0 + (s3 - 2 * s2 + s) * h * d0 + (-2 * s3 + 3 * s2) * y1 +
         (s3 - s2) * h * d1;
}

// An interpolated angle: the remainder measured from `turns`, brought back into range.
TurnAngle angleFrom(double turns, double value) {
  TurnAngle angle = turnAngleOf(value);
  angle.turns += turns;
  return angle;
}

}  // namespace

bool odeDriveTooFastForSection(double driveFrequency, double stepSize) {
  return driveFrequency * stepSize > kTwoPi * (kMaxCrossingsPerStep - 1);
}

void appendOdeSectionPoints(const OdeParams& params, double phase, const OdeState& before,
                            const OdeState& now, std::vector<OdeCrossing>& points) {
  const double advance = params.driveFrequency * params.stepSize;
  if (!(advance > 0)) return;
  // How far the drive's phase at `before` lies past the target, in [0, 2 pi).
  double past = drivePhase(params, static_cast<double>(before.step)) - turnAngleOf(phase).remainder;
  past -= kTwoPi * std::floor(past / kTwoPi);
  if (past >= kTwoPi) past = 0;
  const double h = params.stepSize;
  bool slopesKnown = false;
  OdeAccelerations a0, a1;
  for (int j = 1; j <= kMaxCrossingsPerStep; ++j) {
    const double ahead = kTwoPi * j - past;  // the phase still to go to the crossing
    if (ahead > advance) break;
    const double s = ahead / advance;
    if (!slopesKnown) {
      a0 = odeAccelerations(params, before);
      a1 = odeAccelerations(params, now);
      slopesKnown = true;
    }
    // The later angles measured from the earlier one's turns.
    const double rightTurns = now.right.turns - before.right.turns;
    const double leftTurns = now.left.turns - before.left.turns;
    const double rightEnd = rightTurns * kTwoPi + now.right.remainder;
    const double leftEnd = leftTurns * kTwoPi + now.left.remainder;
    OdeCrossing c;
    c.step = s < 0.5 ? before.step : now.step;
    c.time = (static_cast<double>(before.step) + s) * h;
    c.right = angleFrom(
        before.right.turns,
        hermite(s, h, before.right.remainder, before.rightVelocity, rightEnd, now.rightVelocity));
    c.rightVelocity = hermite(s, h, before.rightVelocity, a0.right, now.rightVelocity, a1.right);
    c.left = angleFrom(before.left.turns, hermite(s, h, before.left.remainder, before.leftVelocity,
                                                  leftEnd, now.leftVelocity));
    c.leftVelocity = hermite(s, h, before.leftVelocity, a0.left, now.leftVelocity, a1.left);
    points.push_back(c);
  }
}

void OdeDriveSection::start(const OdeParams& params, const OdeState& state) {
  params_ = params;
  previous_ = state;
}

void OdeDriveSection::advance(const OdeState& now,
                              const std::function<void(const OdeCrossing&)>& found) {
  crossings_.clear();
  appendOdeSectionPoints(params_, phase_, previous_, now, crossings_);
  for (const OdeCrossing& crossing : crossings_) found(crossing);
  previous_ = now;
}

}  // namespace pendula::lab

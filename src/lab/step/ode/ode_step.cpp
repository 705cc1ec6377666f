// The ode model's scalar kernel: one lane of one double, the definition of its numbers,
// for the step and its tangent.
#include <cmath>

#include "lab/step/exact_turns.h"
#include "lab/step/ode/ode_lane_params.h"
#include "lab/step/ode/ode_lanes.h"
#include "lab/step/ode/ode_model.h"
#include "lab/step/ode/ode_scalar_ops.h"
#include "lab/step/ode/ode_tangent.h"
#include "lab/step/ode/ode_tangent_frame.h"
#include "lab/step/ode/ode_tangent_lanes.h"

namespace pendula::lab {

using ode::ScalarOps;

// Runs the lane templates with a plain double as the vector type, so each call takes one
// trajectory through one step. The parameters are put in lane form, ode::step gives the new values
// and its four stages' angles, and a tangent or frame is then linearised at those same angles. The
// state is written last, after the finite check, so a failed step changes nothing the caller
// holds. Angles travel as whole turns plus a remainder.
ode::LaneParams<double> ode::laneParams(const OdeParams& params) {
  ode::LaneParams<double> p;
  p.rightFriction = params.rightFriction;
  p.driveAmplitude = params.driveAmplitude;
  p.leftFriction = params.leftFriction;
  p.coupling = params.coupling;
  p.step = params.stepSize;
  p.halfStep = params.stepSize * 0.5;
  p.sixthStep = params.stepSize / 6;
  // The drive's advance per step is held as a high and a low part, as one rounded double would
  // leave an error that grows with the step count.
  ode::exactProduct<ScalarOps>(params.driveFrequency, params.stepSize, p.driveHigh, p.driveLow);
  return p;
}

TurnAngle turnAngleOf(double angle) {
  TurnAngle a{0, angle};
  // The step's reduction by the three-part 2 pi is exact enough below 2^34; beyond, the
  // remainder is found exactly and the turns are what is left, a whole number (rounded
  // to a double past 2^53 turns).
  if (!(std::fabs(angle) > kExactTurnsBelow)) {
    // Starts from zero turns with the whole angle as remainder, and normalize updates both in
    // place. A NaN also comes here, because the comparison above is negated.
    ode::normalize<ScalarOps>(a.turns, a.remainder);
    return a;
  }
  a.remainder = ExactRemainder(angle).nearestDouble();
  const long double turns = (static_cast<long double>(angle) - a.remainder) / (2 * M_PIl);
  // The quotient is a whole number but for the roundings of the remainder and of pi, which
  // rounding to nearest removes.
  a.turns = static_cast<double>(std::nearbyint(turns));
  return a;
}

OdeState odeStart(double rightAngle, double rightVelocity, double leftAngle, double leftVelocity) {
  return OdeState{turnAngleOf(rightAngle), rightVelocity, turnAngleOf(leftAngle), leftVelocity, 0};
}

double drivePhase(const OdeParams& params, double m) {
  return ode::drivePhase<ScalarOps>(ode::laneParams(params), m);
}

// The names are string literals, so the caller must not free them. None and values outside the
// enumeration both give "nothing".
const char* odeQuantityName(OdeQuantity quantity) {
  switch (quantity) {
    case OdeQuantity::RightAngle:
      return "the right angle";
    case OdeQuantity::RightVelocity:
      return "the right velocity";
    case OdeQuantity::LeftAngle:
      return "the left angle";
    case OdeQuantity::LeftVelocity:
      return "the left velocity";
    case OdeQuantity::None:
      break;
  }
  return "nothing";
}

namespace {

// The quantity of a step's new values that is not finite.
OdeQuantity overflowOf(const ode::LaneState<double>& next) {
  if (!ScalarOps::finite(next.rightRemainder)) return OdeQuantity::RightAngle;
  if (!ScalarOps::finite(next.rightVelocity)) return OdeQuantity::RightVelocity;
  if (!ScalarOps::finite(next.leftRemainder)) return OdeQuantity::LeftAngle;
  // Found by elimination: stepWith calls this only after the step reported a value that is not
  // finite.
  return OdeQuantity::LeftVelocity;
}

// The frame through the step whose stage points are `stages`.
void carryFrame(const ode::LaneParams<double>& p, const ode::StageAngles<double>& stages,
                OdeTangentFrame& frame) {
  ode::LaneFrame<double> f, next;
  for (int k = 0; k < 4; ++k) {
    for (int c = 0; c < 4; ++c) f.v[k][c] = frame.v[k][c];
    f.logSum[k] = frame.logSum[k];
  }
  f.steps = static_cast<double>(frame.steps);
  // frameStep takes this by reference as the type ScalarOps::finite returns, so it has to be an
  // int, not a bool.
  int good = 0;
  ode::frameStep<ScalarOps>(p, stages, f, next, good);
  // frameStep joins the four vectors' flags, so one failing vector loses the whole frame;
  // returning here keeps its old vectors, sums and count.
  if (!good) {
    frame.lost = true;
    return;
  }
  for (int k = 0; k < 4; ++k) {
    for (int c = 0; c < 4; ++c) frame.v[k][c] = next.v[k][c];
    frame.logSum[k] = next.logSum[k];
  }
  frame.steps = static_cast<std::int64_t>(next.steps);
}

// odeStep, and with `tangent` or `frame` (null for none) its tangent step.
OdeQuantity stepWith(const OdeParams& params, OdeState& state, OdeTangent* tangent,
                     OdeTangentFrame* frame = nullptr) {
  const ode::LaneParams<double> p = ode::laneParams(params);
  const ode::LaneState<double> y{state.right.turns,
                                 state.right.remainder,
                                 state.rightVelocity,
                                 state.left.turns,
                                 state.left.remainder,
                                 state.leftVelocity,
                                 static_cast<double>(state.step)};
  double drive = ode::driveSineAt<ScalarOps>(p, y.n);
  ode::LaneState<double> next;
  int finite = 0;
  ode::StageAngles<double> stages;
  ode::step<ScalarOps>(p, y, drive, next, finite, stages);
  if (!finite) return overflowOf(next);
  // A lost tangent is passed over while the state still advances, so losing it does not end the
  // trajectory.
  if (tangent != nullptr && !tangent->lost) {
    const ode::LaneTangent<double> t{{tangent->v[0], tangent->v[1], tangent->v[2], tangent->v[3]},
                                     tangent->logSum,
                                     static_cast<double>(tangent->steps)};
    ode::LaneTangent<double> nextTangent;
    int good = 0;
    ode::tangentStep<ScalarOps>(p, stages, t, nextTangent, good);
    if (good) {
      for (int i = 0; i < 4; ++i) tangent->v[i] = nextTangent.v[i];
      tangent->logSum = nextTangent.logSum;
      tangent->steps = static_cast<std::int64_t>(nextTangent.steps);
    } else {
      tangent->lost = true;
    }
  }
  if (frame != nullptr && !frame->lost) carryFrame(p, stages, *frame);
  state.right = {next.rightTurns, next.rightRemainder};
  state.rightVelocity = next.rightVelocity;
  state.left = {next.leftTurns, next.leftRemainder};
  state.leftVelocity = next.leftVelocity;
  // Counted as an integer; the drive reads it as a double, exact up to 2^53 steps.
  state.step += 1;
  return OdeQuantity::None;
}

}  // namespace

OdeQuantity odeStep(const OdeParams& params, OdeState& state) {
  return stepWith(params, state, nullptr);
}

OdeQuantity odeStep(const OdeParams& params, OdeState& state, OdeTangent& tangent) {
  return stepWith(params, state, &tangent);
}

OdeQuantity odeStep(const OdeParams& params, OdeState& state, OdeTangentFrame& frame) {
  return stepWith(params, state, nullptr, &frame);
}

}  // namespace pendula::lab

// The lab's physics model: the pendula's equations in double precision with an exact
// clock, the time of step n being n * h and never a running sum, and each angle kept as
// whole turns plus a remainder, so that turning over costs no precision.
//
//   right: a'' = -fR a' - sin a + k (b - a) + A sin(W t)
//   left:  b'' = -fL b' - sin b + k (a - b)
//
// (a, b the right and left angles, fR, fL their frictions, k the coupling, A and W the
// drive's amplitude and frequency.)
#pragma once

#include <cstdint>

namespace pendula::lab {

struct OdeParams {
  double rightFriction = 0.01;
  double driveAmplitude = 1;
  double driveFrequency = 1;
  double leftFriction = 0.01;
  double coupling = 0.2;
  double stepSize = 0.02;
};

// 2 pi as the sum of three doubles: the first two of 21 significant bits, so that their
// products with a whole number below 2^32 are exact; together within 4e-31 of 2 pi.
inline constexpr double kTwoPi1 = 0x1.921fbp+2;
inline constexpr double kTwoPi2 = 0x1.5110bp-20;
inline constexpr double kTwoPi3 = 0x1.18469898cc517p-42;
inline constexpr double kTwoPi = 0x1.921fb54442d18p+2;         // 2 pi, rounded
inline constexpr double kInverseTwoPi = 0x1.45f306dc9c883p-3;  // 1 / (2 pi), rounded
inline constexpr double kPi = 0x1.921fb54442d18p+1;            // the bounds of a remainder

// An angle as 2 pi * turns + remainder, the remainder in (-pi, pi] and turns a whole
// number. The double nearest pi lies below it, so the remainders are the doubles from
// -kPi to kPi, both included (they are different angles).
struct TurnAngle {
  double turns = 0;
  double remainder = 0;
  // The angle itself, rounded to a double: what the files show.
  double value() const { return turns * kTwoPi + remainder; }
  bool operator==(const TurnAngle&) const = default;
};

// `angle` as turns and remainder: the nearest whole number of turns, the rest reduced
// as a step reduces it (by 2 pi to 4e-31) below 2^34, and beyond that the double nearest
// the exact remainder, the turns a double's whole number.
TurnAngle turnAngleOf(double angle);
inline constexpr double kExactTurnsBelow = 0x1p34;

struct OdeState {
  TurnAngle right;
  double rightVelocity = 0;
  TurnAngle left;
  double leftVelocity = 0;
  std::int64_t step = 0;  // the time is step * stepSize
  bool operator==(const OdeState&) const = default;
};

// The state a run starts from: step 0, the angles as turns and remainders.
OdeState odeStart(double rightAngle, double rightVelocity, double leftAngle, double leftVelocity);

// The time of step n: n * h, one rounding.
inline double odeTime(const OdeParams& params, std::int64_t step) {
  return static_cast<double>(step) * params.stepSize;
}

// The drive's phase W * (m * h) for a whole or half step count m, reduced to about
// (-pi, pi]: the product W * h is kept exactly as two doubles, times m exactly again,
// and reduced by the three-part 2 pi. Its error stays below 1e-15 rad while W m h is
// below 2^34 (about 1.7e10 rad).
double drivePhase(const OdeParams& params, double m);

// Which quantity left the double range in a step that did.
enum class OdeQuantity { None, RightAngle, RightVelocity, LeftAngle, LeftVelocity };
const char* odeQuantityName(OdeQuantity quantity);

// One fourth-order Runge-Kutta step of size h from `state`, by the scalar kernel, the
// definition of the ode model's numbers (every kernel gives its bits). Returns the
// quantity that left the double range, and then leaves `state` as it was; None
// otherwise.
OdeQuantity odeStep(const OdeParams& params, OdeState& state);

}  // namespace pendula::lab

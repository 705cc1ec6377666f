// The parameter dialog: ten questions for the next run, the initial angles and
// velocities of both pendula, friction, drive, coupling and step size.
#include "main/swing2.h"
#include "main/value_ranges.h"

namespace pendula {

void Swing2::parameterDialog() {
  screen_.resetViewport();
  screen_.clearScreen();

  // Angles and velocities offer the values of the last restart, so Enter alone starts
  // the run again from where it last started; the restart makes them the new initials.
  printHeading("Right pendulum:");
  state_.rightAngle =
      askSingle("Press <ENTER> for the initial angle to be", state_.initialRightAngle, "radians.",
                "Initial angle = ", ranges::anyValue);
  lineEnds(2);
  state_.rightVelocity =
      askSingle("Press <ENTER> for the initial velocity to be", state_.initialRightVelocity,
                "radians/sec.", "Initial velocity (between -10 and 10) = ", ranges::velocity);
  lineEnds(2);
  params_.rightFriction =
      askSingle("Press <ENTER> for the coefficient of friction to be", params_.rightFriction,
                nullptr, "Coefficient of friction (between 0 and 1) = ", ranges::friction);
  lineEnds(2);
  params_.driveAmplitude =
      askSingle("Press <ENTER> for the driving amplitude to be", params_.driveAmplitude, nullptr,
                "Driving amplitude (non-negative) = ", ranges::nonNegative);
  lineEnds(2);
  params_.driveFrequency =
      askSingle("Press <ENTER> for the driving frequency to be", params_.driveFrequency, nullptr,
                "Driving frequency (non-negative) = ", ranges::nonNegative);
  lineEnds(2);

  printHeading("Left pendulum:");
  state_.leftAngle = askSingle("Press <ENTER> for the initial angle to be", state_.initialLeftAngle,
                               "radians.", "Initial angle = ", ranges::anyValue);
  lineEnds(2);
  state_.leftVelocity =
      askSingle("Press <ENTER> for the initial velocity to be", state_.initialLeftVelocity,
                "radians/sec.", "Initial velocity (between -10 and 10) = ", ranges::velocity);
  lineEnds(2);
  params_.leftFriction =
      askSingle("Press <ENTER> for the coefficient of friction to be", params_.leftFriction,
                nullptr, "Coefficient of friction (between 0 and 1) = ", ranges::friction);
  // One empty row more here parts the two pendula from the shared parameters.
  lineEnds(3);
  params_.coupling = askSingle("Press <ENTER> for the coupling to be", params_.coupling, nullptr,
                               "Coupling (between 0 and 5) = ", ranges::coupling);
  lineEnds(2);
  // halfStep and sixthStep follow from the new step size at the restart.
  params_.stepSize = askSingle("Press <ENTER> for an integration stepsize =", params_.stepSize,
                               nullptr, "Integration step size = ", ranges::positive);
}

}  // namespace pendula

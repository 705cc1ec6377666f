// The parameter dialog: ten questions for the next run, the initial angles and
// velocities of both pendula, friction, drive, coupling and step size.
#include "main/swing2.h"

namespace pendula {

namespace {

bool anyValue(float) { return true; }
bool velocityInRange(float v) { return v >= -10 && v <= 10; }
bool frictionInRange(float v) { return v >= 0 && v <= 1; }
bool nonNegative(float v) { return v >= 0; }
bool couplingInRange(float v) { return v >= 0 && v <= 5; }
bool positive(float v) { return v > 0; }

}  // namespace

void Swing2::parameterDialog() {
  const auto lineEnd = [&] { screen_.printItem("", After::LineEnd); };
  const auto single = [&](float defaultValue) {
    return [this, defaultValue] { return demtools_.inputSingle(defaultValue); };
  };

  screen_.resetViewport();
  screen_.clearScreen();

  screen_.printItem("", After::NextZone);
  screen_.printItem("Right pendulum:", After::LineEnd);
  lineEnd();

  // Angles and velocities offer the values of the last restart, so Enter alone starts
  // the run again from where it last started; the restart makes them the new initials.
  screen_.printItem("Press <ENTER> for the initial angle to be");
  screen_.printItem(state_.initialRightAngle);
  screen_.printItem("radians.", After::LineEnd);
  state_.rightAngle = ask("Initial angle = ", single(state_.initialRightAngle), anyValue);
  lineEnd();
  lineEnd();

  screen_.printItem("Press <ENTER> for the initial velocity to be");
  screen_.printItem(state_.initialRightVelocity);
  screen_.printItem("radians/sec.", After::LineEnd);
  state_.rightVelocity =
      ask("Initial velocity (between -10 and 10) = ", single(state_.initialRightVelocity),
          velocityInRange);
  lineEnd();
  lineEnd();

  screen_.printItem("Press <ENTER> for the coefficient of friction to be");
  screen_.printItem(params_.rightFriction, After::LineEnd);
  params_.rightFriction =
      ask("Coefficient of friction (between 0 and 1) = ", single(params_.rightFriction),
          frictionInRange);
  lineEnd();
  lineEnd();

  screen_.printItem("Press <ENTER> for the driving amplitude to be");
  screen_.printItem(params_.driveAmplitude, After::LineEnd);
  params_.driveAmplitude =
      ask("Driving amplitude (non-negative) = ", single(params_.driveAmplitude), nonNegative);
  lineEnd();
  lineEnd();

  screen_.printItem("Press <ENTER> for the driving frequency to be");
  screen_.printItem(params_.driveFrequency, After::LineEnd);
  params_.driveFrequency =
      ask("Driving frequency (non-negative) = ", single(params_.driveFrequency), nonNegative);
  lineEnd();
  lineEnd();

  screen_.printItem("", After::NextZone);
  screen_.printItem("Left pendulum:", After::LineEnd);
  lineEnd();

  screen_.printItem("Press <ENTER> for the initial angle to be");
  screen_.printItem(state_.initialLeftAngle);
  screen_.printItem("radians.", After::LineEnd);
  state_.leftAngle = ask("Initial angle = ", single(state_.initialLeftAngle), anyValue);
  lineEnd();
  lineEnd();

  screen_.printItem("Press <ENTER> for the initial velocity to be");
  screen_.printItem(state_.initialLeftVelocity);
  screen_.printItem("radians/sec.", After::LineEnd);
  state_.leftVelocity =
      ask("Initial velocity (between -10 and 10) = ", single(state_.initialLeftVelocity),
          velocityInRange);
  lineEnd();
  lineEnd();

  screen_.printItem("Press <ENTER> for the coefficient of friction to be");
  screen_.printItem(params_.leftFriction, After::LineEnd);
  params_.leftFriction =
      ask("Coefficient of friction (between 0 and 1) = ", single(params_.leftFriction),
          frictionInRange);
  // One empty row more here parts the two pendula from the shared parameters.
  lineEnd();
  lineEnd();
  lineEnd();

  screen_.printItem("Press <ENTER> for the coupling to be");
  screen_.printItem(params_.coupling, After::LineEnd);
  params_.coupling =
      ask("Coupling (between 0 and 5) = ", single(params_.coupling), couplingInRange);
  lineEnd();
  lineEnd();

  // halfStep and sixthStep follow from the new step size at the restart.
  screen_.printItem("Press <ENTER> for an integration stepsize =");
  screen_.printItem(params_.stepSize, After::LineEnd);
  params_.stepSize = ask("Integration step size = ", single(params_.stepSize), positive);
}

}  // namespace pendula

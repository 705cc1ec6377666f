// The data-collection dialog (the F command): how many steps are stored, and either
// their output at once or a new collection run with its own start and point counts.
#include <cstdint>

#include "main/swing2.h"

namespace pendula {

namespace {

constexpr std::int32_t kStoreCapacity = SampleStore::kCapacity;

bool anyValue(float) { return true; }
bool velocityInRange(float v) { return v >= -10 && v <= 10; }
bool ignoredInRange(std::int16_t n) { return n >= 0 && n <= kStoreCapacity; }
bool storedInRange(std::int16_t n) { return n >= 1 && n <= kStoreCapacity; }

}  // namespace

void Swing2::dataCollectionDialog() {
  const auto lineEnd = [&] { screen_.printItem("", After::LineEnd); };
  const auto single = [&](float defaultValue) {
    return [this, defaultValue] { return demtools_.inputSingle(defaultValue); };
  };
  const auto integer = [&](std::int16_t defaultValue) {
    return [this, defaultValue] { return demtools_.inputInteger(defaultValue); };
  };

  screen_.resetViewport();
  screen_.clearScreen();

  if (state_.stepCount <= kStoreCapacity) {
    screen_.printItem(state_.stepCount);
    screen_.printItem("integrations have been calculated.", After::LineEnd);
  } else {
    // The store keeps the first 32000 samples of a longer run.
    state_.stepCount = kStoreCapacity;
    screen_.printItem("32000 integrations have been stored.", After::LineEnd);
  }
  lineEnd();
  screen_.printItem("Press <ENTER> to output these values to an ASCII file.", After::LineEnd);
  screen_.printItem("Do you want to output values already computed (Y or N) ? ");
  control_.outputAnswer = demtools_.inputYesNo("Y");
  if (control_.outputAnswer == "Y") return;

  // A new collection: the defaults are the present state, so Enter alone goes on with
  // the motion from where it is.
  lineEnd();
  lineEnd();
  screen_.printItem("", After::NextZone);
  screen_.printItem("Right pendulum:", After::LineEnd);
  lineEnd();

  screen_.printItem("Press <ENTER> for the current angle of");
  screen_.printItem(state_.rightAngle);
  screen_.printItem("radians.", After::LineEnd);
  state_.rightAngle = ask("Initial angle = ", single(state_.rightAngle), anyValue);
  state_.initialRightAngle = state_.rightAngle;
  lineEnd();
  lineEnd();

  screen_.printItem("Press <ENTER> for the current velocity of");
  screen_.printItem(state_.rightVelocity);
  screen_.printItem("radians/sec.", After::LineEnd);
  state_.rightVelocity = ask(
      "Initial velocity (between -10 and 10) = ", single(state_.rightVelocity), velocityInRange);
  state_.initialRightVelocity = state_.rightVelocity;
  lineEnd();
  lineEnd();
  lineEnd();

  screen_.printItem("", After::NextZone);
  screen_.printItem("Left pendulum:", After::LineEnd);
  lineEnd();

  screen_.printItem("Press <ENTER> for the current angle of");
  screen_.printItem(state_.leftAngle);
  screen_.printItem("radians.", After::LineEnd);
  state_.leftAngle = ask("Initial angle = ", single(state_.leftAngle), anyValue);
  state_.initialLeftAngle = state_.leftAngle;
  lineEnd();
  lineEnd();

  screen_.printItem("Press <ENTER> for the current velocity of");
  screen_.printItem(state_.leftVelocity);
  screen_.printItem("radians/sec.", After::LineEnd);
  state_.leftVelocity =
      ask("Initial velocity (between -10 and 10) = ", single(state_.leftVelocity), velocityInRange);
  state_.initialLeftVelocity = state_.leftVelocity;
  lineEnd();
  lineEnd();
  lineEnd();

  screen_.printItem("Press <ENTER> for 1000 points ignored.", After::LineEnd);
  control_.pointsToIgnore =
      ask("Number of points to ignore for transient (0 - 32000 points) = ", integer(1000),
          ignoredInRange);
  lineEnd();
  lineEnd();

  screen_.printItem("Press <ENTER> for 8000 points.", After::LineEnd);
  control_.pointsToStore =
      ask("Number of points to store (1 - 32000 points) = ", integer(8000), storedInRange);

  // A key during the transient cancels the collection (pointsToStore back to 0).
  runTransient();
  showSimulationScreen();
}

}  // namespace pendula

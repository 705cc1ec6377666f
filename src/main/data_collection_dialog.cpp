// The data-collection dialog (the F command): how many steps are stored, and either
// their output at once or a new collection run with its own start and point counts.
#include <cstdint>

#include "main/swing2.h"
#include "main/value_ranges.h"

namespace pendula {

namespace {

constexpr std::int32_t kStoreCapacity = SampleStore::kCapacity;

}  // namespace

void Swing2::dataCollectionDialog() {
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
  lineEnds(1);
  screen_.printItem("Press <ENTER> to output these values to an ASCII file.", After::LineEnd);
  screen_.printItem("Do you want to output values already computed (Y or N) ? ");
  control_.outputAnswer = demtools_.inputYesNo("Y");
  if (control_.outputAnswer == "Y") return;

  // A new collection: the defaults are the present state, so Enter alone goes on with
  // the motion from where it is.
  lineEnds(2);
  printHeading("Right pendulum:");
  state_.rightAngle = askSingle("Press <ENTER> for the current angle of", state_.rightAngle,
                                "radians.", "Initial angle = ", ranges::anyValue);
  state_.initialRightAngle = state_.rightAngle;
  lineEnds(2);
  state_.rightVelocity =
      askSingle("Press <ENTER> for the current velocity of", state_.rightVelocity, "radians/sec.",
                "Initial velocity (between -10 and 10) = ", ranges::velocity);
  state_.initialRightVelocity = state_.rightVelocity;
  lineEnds(3);

  printHeading("Left pendulum:");
  state_.leftAngle = askSingle("Press <ENTER> for the current angle of", state_.leftAngle,
                               "radians.", "Initial angle = ", ranges::anyValue);
  state_.initialLeftAngle = state_.leftAngle;
  lineEnds(2);
  state_.leftVelocity =
      askSingle("Press <ENTER> for the current velocity of", state_.leftVelocity, "radians/sec.",
                "Initial velocity (between -10 and 10) = ", ranges::velocity);
  state_.initialLeftVelocity = state_.leftVelocity;
  lineEnds(3);

  screen_.printItem("Press <ENTER> for 1000 points ignored.", After::LineEnd);
  control_.pointsToIgnore = ask(
      "Number of points to ignore for transient (0 - 32000 points) = ",
      [this] { return demtools_.inputInteger(1000); }, ranges::pointsToIgnore);
  lineEnds(2);

  screen_.printItem("Press <ENTER> for 8000 points.", After::LineEnd);
  control_.pointsToStore = ask(
      "Number of points to store (1 - 32000 points) = ",
      [this] { return demtools_.inputInteger(8000); }, ranges::pointsToStore);

  // A key during the transient cancels the collection (pointsToStore back to 0).
  runTransient();
  showSimulationScreen();
}

}  // namespace pendula

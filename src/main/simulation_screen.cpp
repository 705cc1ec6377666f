// The simulation screen: the title and status lines, and the pendula in their fixed
// oblique view, erased and redrawn after every step.
#include <cmath>

#include "main/bob_position.h"
#include "main/swing2.h"
#include "services/runtime/number_forms.h"

namespace pendula {

namespace {

constexpr float kBobRadius = 5;
constexpr int kAxleColour = 9;
constexpr int kRodColour = 13;
constexpr int kBobColour = 12;
constexpr int kErase = 0;

int nearestInteger(long double value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace

void Swing2::showSimulationScreen() {
  screen_.resetViewport();
  screen_.clearScreen();
  // The first and the last text row stay outside the picture.
  const long double margin = 9.0L * setup_.verticalScale;
  screen_.setViewport(0, nearestInteger(margin), 639, nearestInteger(setup_.screenHeight - margin));
  screen_.moveCursor(1, 1);
  screen_.printItem("two coupled pendula");
  screen_.moveCursor(1, 45);
  screen_.printItem("integration stepsize =");
  screen_.printItem(params_.stepSize);
  screen_.moveCursor(setup_.lastRow(), 24);
  screen_.printItem("--  Press 'H' for Help Menu  --");
}

void Swing2::drawPendula() {
  const float rod = params_.rodLength;
  // 400 + rod * sin(angle) and 120 - rod * cos(angle) of each bob, as stored floats.
  const BobPosition right = bobPosition(state_.rightAngle, rod);
  const BobPosition left = bobPosition(state_.leftAngle, rod);

  // Since the last drawing nothing else touched the picture: the axle is whole except
  // under the rods and bobs of that drawing, which are erased now.
  const bool undisturbed = pendulaDrawn_ && screen_.version() == drawnVersion_ &&
                           screen_.layoutVersion() == drawnLayout_;
  const PixelBox erased[] = {screen_.drawLine(view_.rightPivot, rightBobPos_, kErase),
                             screen_.drawCircle(rightBobPos_, kBobRadius, kErase),
                             screen_.drawLine(view_.leftPivot, leftBobPos_, kErase),
                             screen_.drawCircle(leftBobPos_, kBobRadius, kErase)};
  // Drawn after the erasures, so axle pixels under an erased rod come back every step:
  // the whole axle, or while undisturbed only where the erasures were, which gives the
  // same pixels (the rest of it has the axle colour already).
  if (undisturbed) {
    screen_.drawLineWithin(view_.axleStart, view_.axleEnd, kAxleColour, erased);
  } else {
    screen_.drawLine(view_.axleStart, view_.axleEnd, kAxleColour);
  }

  rightBobPos_ = view_.project(right.u, right.v, 0);
  screen_.drawLine(rightBobPos_, view_.rightPivot, kRodColour);
  screen_.drawCircle(rightBobPos_, kBobRadius, kBobColour);

  leftBobPos_ = view_.project(left.u, left.v, 200);
  screen_.drawLine(leftBobPos_, view_.leftPivot, kRodColour);
  screen_.drawCircle(leftBobPos_, kBobRadius, kBobColour);
  pendulaDrawn_ = true;
  drawnVersion_ = screen_.version();
  drawnLayout_ = screen_.layoutVersion();
}

}  // namespace pendula

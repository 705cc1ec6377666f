// The simulation screen: the title and status lines, and the pendula in their fixed
// oblique view, erased and redrawn after every step.
#include <cmath>

#include "main/swing2.h"
#include "services/number_forms.h"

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
  using L = long double;
  const float rod = params_.rodLength;
  // One argument reduction serves the sine and the cosine of an angle; the values are
  // those of sinl and cosl.
  L rightSin, rightCos, leftSin, leftCos;
  ::sincosl(state_.rightAngle, &rightSin, &rightCos);
  ::sincosl(state_.leftAngle, &leftSin, &leftCos);
  const float rightU = storeSingle(400 + L{rod} * rightSin);
  const float rightV = storeSingle(120 - L{rod} * rightCos);
  const float leftU = storeSingle(400 + L{rod} * leftSin);
  const float leftV = storeSingle(120 - L{rod} * leftCos);

  screen_.drawLine(view_.rightPivot, rightBobPos_, kErase);
  screen_.drawCircle(rightBobPos_, kBobRadius, kErase);
  screen_.drawLine(view_.leftPivot, leftBobPos_, kErase);
  screen_.drawCircle(leftBobPos_, kBobRadius, kErase);
  // Drawn after the erasures, so axle pixels under an erased rod come back every step.
  screen_.drawLine(view_.axleStart, view_.axleEnd, kAxleColour);

  rightBobPos_ = view_.project(rightU, rightV, 0);
  screen_.drawLine(rightBobPos_, view_.rightPivot, kRodColour);
  screen_.drawCircle(rightBobPos_, kBobRadius, kBobColour);

  leftBobPos_ = view_.project(leftU, leftV, 200);
  screen_.drawLine(leftBobPos_, view_.leftPivot, kRodColour);
  screen_.drawCircle(leftBobPos_, kBobRadius, kBobColour);
}

}  // namespace pendula

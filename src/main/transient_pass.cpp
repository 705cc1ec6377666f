// The transient pass of a data-collection run: steps that are neither shown, stored
// nor waited for, stopped at once by a key.
#include "main/swing2.h"
#include "services/number_forms.h"

namespace pendula {

void Swing2::runTransient() {
  screen_.printItem("", After::LineEnd);
  screen_.printItem("", After::LineEnd);
  screen_.printItem("", After::NextZone);
  screen_.printItem("calculating ignored points . . .", After::LineEnd);
  screen_.printItem("", After::LineEnd);
  screen_.printItem("", After::LineEnd);
  screen_.printItem("", After::NextZone);
  screen_.printItem("--  Press any key to abort  --", After::LineEnd);
  state_.stepCount = 0;
  state_.time = 0;
  const float steps = control_.pointsToIgnore;
  for (float i = 1; i <= steps; i = storeSingle(static_cast<long double>(i) + 1)) {
    rk4Step(params_, state_);
    state_.time = storeSingle(static_cast<long double>(state_.time) + params_.stepSize);
    control_.lastKey = machine_.keyboard.pollKey();
    if (!control_.lastKey.empty()) {
      control_.pointsToStore = 0;
      return;
    }
  }
}

}  // namespace pendula

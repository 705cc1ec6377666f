// The transient pass of a data-collection run: steps that are neither shown, stored
// nor waited for, stopped at once by a key.
#include "main/swing2.h"
#include "services/runtime/number_forms.h"

namespace pendula {

void Swing2::runTransient() {
  // Each message stands two rows further down, in the second print zone.
  for (const char* message :
       {"calculating ignored points . . .", "--  Press any key to abort  --"}) {
    lineEnds(2);
    screen_.printItem("", After::NextZone);
    screen_.printItem(message, After::LineEnd);
  }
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

// The choices of a collection as texts (an option's value as typed, or a keyword's
// value as Python gives it), read with the program's own number rules and the
// dialog's ranges into the settings of a run.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "lab/base/model_input_fields.h"
#include "lab/collect/collect_settings.h"

namespace pendula::lab {

struct CollectTexts {
  std::string model = "ode";
  // The ten model values in the order of kModelInputFields; absent ones keep their
  // start-up value.
  std::array<std::optional<std::string>, kModelInputFields.size()> values;
  std::optional<std::string> integrator, tolerance, ignore, store, every;
  // The drive phase of the section; an empty text is phase 0.
  std::optional<std::string> section;
  bool referenceStep = false;
};

// Reads `texts` into `settings` (its files are left as they are). Throws UsageError
// naming the option (as "--name") and the value.
void readCollectTexts(const CollectTexts& texts, CollectSettings& settings);

}  // namespace pendula::lab

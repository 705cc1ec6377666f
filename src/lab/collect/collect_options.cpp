// Reading a collection's choices from their texts, for the command line and Python alike.
#include "lab/collect/collect_options.h"

#include "lab/base/lab_errors.h"

namespace pendula::lab {

// Turns option texts into typed settings and refuses what does not fit the chosen model. The model
// is settled first, because it decides which inputs are filled, which number reader is used and
// which other options are allowed. An absent optional text leaves its setting alone. A throw part
// of the way leaves the settings read so far changed.
void readCollectTexts(const CollectTexts& texts, CollectSettings& s) {
  const std::optional<LabModel> chosen = labModelNamed(texts.model);
  if (!chosen) throw UsageError("--model takes program or ode, not " + inQuotes(texts.model));
  s.labModel = *chosen;
  const bool ode = s.labModel == LabModel::Ode;
  for (std::size_t i = 0; i < kModelInputFields.size(); ++i) {
    const ModelInputField& field = kModelInputFields[i];
    // The index ties the two arrays together: text i belongs to field i, whose member pointers
    // name its slot in either model's inputs.
    if (!texts.values[i]) continue;
    const std::string option = std::string("--") + field.name;
    if (ode) {
      s.odeInputs.*field.odeMember = readOdeValue(option, *texts.values[i], field.range);
    } else {
      s.model.*field.member = readModelValue(option, *texts.values[i], field.range);
    }
  }
  if (ode && texts.referenceStep) {
    throw UsageError("--reference-step is a step of the program model: give --model program");
  }
  if (!ode && (texts.integrator || texts.tolerance)) {
    throw UsageError(std::string(texts.integrator ? "--integrator" : "--tolerance") +
                     " chooses how the ode model advances: give --model ode");
  }
  if (texts.integrator) {
    const std::optional<OdeIntegrator> named = odeIntegratorNamed(*texts.integrator);
    if (!named) {
      throw UsageError("--integrator takes rk4, rkf78, dopri5 or bulirsch-stoer, not " +
                       inQuotes(*texts.integrator));
    }
    s.integrator = *named;
  }
  if (texts.tolerance) {
    // Looks at the setting after any --integrator text was read, so this block must follow that
    // one. --tolerance alone meets the default Rk4 and is refused; with --integrator dopri5 it
    // goes on.
    if (s.integrator == OdeIntegrator::Rk4) {
      throw UsageError("--tolerance is the adaptive integrators': give --integrator too");
    }
    s.tolerance = readOdeValue("--tolerance", *texts.tolerance, ValueRange::Positive);
    // Both ends are accepted: 0.01 passes and 0.02 is refused.
    if (s.tolerance < 1e-15 || s.tolerance > 1e-2) {
      throw UsageError("--tolerance takes a number from 1e-15 to 0.01, not " +
                       inQuotes(*texts.tolerance));
    }
  }
  // A run may have no transient steps but must store at least one sample.
  if (texts.ignore) s.ignore = readCount("--ignore", *texts.ignore, 0, kMaxCount);
  if (texts.store) s.store = readCount("--store", *texts.store, 1, kMaxCount);
  if (texts.every) s.every = readCount("--every", *texts.every, 1, kMaxCount);
  if (texts.section) {
    // Three cases: no text means no section, an empty one means phase 0, and any other is read as
    // a number.
    if (texts.section->empty()) {
      s.sectionPhase = 0.0;
    } else {
      s.sectionPhase = ode ? readOdeValue("--section", *texts.section, ValueRange::Any)
                           : readModelValue("--section", *texts.section, ValueRange::Any);
    }
  }
  s.referenceStep = texts.referenceStep;
}

}  // namespace pendula::lab

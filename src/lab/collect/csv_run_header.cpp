// The run a collection's CSV holds, as comment lines before its header row.
#include "lab/collect/csv_run_header.h"

#include "lab/base/model_input_fields.h"
#include "lab/base/shortest_text.h"
#include "services/runtime/number_forms.h"

#ifndef PENDULA_VERSION
// Builds the comment lines that open a collection's CSV from its settings. csvRunHeader adds one
// "# key value" line per entry, and the inputText overloads write the numbers, as floats for the
// program model and as doubles for the ode model. The version text is "unknown" when the build
// defines none.
#define PENDULA_VERSION "unknown"
#endif

namespace pendula::lab {

std::string inputText(float value) {
  std::string text = printedForm(value);
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string inputText(double value) { return shortestText(value); }

std::string csvRunHeader(const CollectSettings& settings) {
  const bool ode = settings.labModel == LabModel::Ode;
  std::string text = std::string("# pendula ") + PENDULA_VERSION + " collect\n";
  const auto line = [&text](const std::string& key, const std::string& value) {
    text += "# " + key + " " + value + "\n";
  };
  // The type of the member picks the inputText overload, so one lambda serves both models.
  const auto valueOf = [&](const ModelInputField& field) {
    return ode ? inputText(settings.odeInputs.*field.odeMember)
               : inputText(settings.model.*field.member);
  };
  line("model", labModelName(settings.labModel));
  if (ode) {
    line("integrator", odeIntegratorName(settings.integrator));
    if (settings.integrator != OdeIntegrator::Rk4) line("tolerance", inputText(settings.tolerance));
  }
  // The step size first, as it says how the run advanced; then the dialog's other values
  // in the order of its questions.
  for (const ModelInputField& field : kModelInputFields) {
    // The step size is found by its program-model member pointer, which works for an ode run too,
    // as each field carries both members.
    if (field.member == &ModelInputs::stepSize) line(field.name, valueOf(field));
  }
  for (const ModelInputField& field : kModelInputFields) {
    if (field.member != &ModelInputs::stepSize) line(field.name, valueOf(field));
  }
  line("ignore", std::to_string(settings.ignore));
  line("every", std::to_string(settings.every));
  if (settings.sectionPhase) {
    // Narrowed to a float so that the program model's phase is printed like its other inputs,
    // without the extra digits a double would show.
    line("section", ode ? inputText(*settings.sectionPhase)
                        : inputText(static_cast<float>(*settings.sectionPhase)));
  }
  return text;
}

}  // namespace pendula::lab

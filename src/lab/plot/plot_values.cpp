// Each value of an input from the first source that names it.
#include "lab/plot/plot_values.h"

#include <algorithm>

#include "lab/base/model_input_fields.h"
#include "lab/base/shortest_text.h"

namespace pendula::lab {

// An unknown name yields 0 rather than an error, so the names listed in valuesUsed must match the
// spelling in kModelInputFields exactly.
double valueNamed(const OdeInputs& inputs, const std::string& name) {
  for (const ModelInputField& field : kModelInputFields) {
    if (name == field.name) return inputs.*field.odeMember;
  }
  return 0;
}

InputValues valuesFor(const PlotRequest& request, const std::optional<RunHeader>& header) {
  InputValues values;
  // Each field is settled on its own, so one input can mix sources: the step size from the
  // options, the drive frequency from the record and the rest from the header.
  for (const ModelInputField& field : kModelInputFields) {
    double& value = values.inputs.*field.odeMember;
    if (const auto given = request.options.inputs.find(field.name);
        given != request.options.inputs.end()) {
      value = given->second;
    } else if (const auto recorded = request.record.inputs.find(field.name);
               recorded != request.record.inputs.end()) {
      value = recorded->second;
    } else if (header && header->inputs.count(field.name) != 0) {
      value = header->inputs.at(field.name);
    } else {
      // `value` is not written here and keeps the default of OdeInputs; only the name is recorded,
      // for assumedValuesNote to pick up.
      values.assumed.push_back(field.name);
    }
  }
  // An empty model counts as not given and falls through to the next source. A model that no
  // source names stays "" and is not added to `assumed`.
  if (!request.options.model.empty()) {
    values.model = request.options.model;
  } else if (!request.record.model.empty()) {
    values.model = request.record.model;
  } else if (header && header->model) {
    values.model = labModelName(*header->model);
  }
  return values;
}

std::vector<std::string> valuesUsed(const PlotRequest& request, bool csv) {
  switch (request.kind) {
    case PlotKind::Time:
      // A CSV has its time column; a .dat file's time is its sample number times h.
      if (csv || request.steps) return {};
      return {"step-size"};
    case PlotKind::Phase:
    case PlotKind::Section:
      return {};
    // The drive frequency places the marks; a .dat file also needs the step size as its sampling
    // interval, which a CSV gets from its time column.
    case PlotKind::Spectrum:
      if (csv) return {"drive-frequency"};
      return {"drive-frequency", "step-size"};
    case PlotKind::Energy:
      return {"right-friction", "drive-amplitude", "drive-frequency", "left-friction", "coupling"};
  }
  return {};
}

std::string assumedValuesNote(const std::string& input, const InputValues& values,
                              const std::vector<std::string>& used) {
  std::string list;
  // Only names both used and assumed are listed: if a .dat spectrum has its drive frequency given
  // but not its step size, the note names step-size alone.
  for (const std::string& name : used) {
    if (std::find(values.assumed.begin(), values.assumed.end(), name) == values.assumed.end()) {
      continue;
    }
    list += (list.empty() ? "" : ", ") + name + " " + shortestText(valueNamed(values.inputs, name));
  }
  if (list.empty()) return "";
  return input + " does not name the run's values; assumed the start-up " + list +
         " (give them as options or with --record FILE)";
}

}  // namespace pendula::lab

// Labels and titles of the pictures.
#include "lab/plot/plot_labels.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "lab/base/model_input_fields.h"
#include "services/runtime/number_forms.h"

namespace pendula::lab {

std::string baseName(const std::string& path) {
  // Only '/' separates folders: "runs/a.csv" gives "a.csv", a bare name comes back unchanged, and
  // a path ending in '/' gives an empty name.
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string labelFor(const std::string& what, const LoadedInput& input, std::size_t inputs) {
  return inputs > 1 ? baseName(input.name) + ": " + what : what;
}

std::string needsCsv(const LoadedInput& input, const char* kind) {
  return input.name + ": the " + kind +
         " picture needs velocities and time: give a CSV of collect, not a .dat file";
}

// NaN fails the range test as infinities and larger doubles do, so all of these take the snprintf
// branch and the narrowing cast only sees values a float can hold.
std::string shortNumber(double value) {
  // The program's own form where a float holds the value, as the dialogs show it.
  if (std::fabs(value) <= std::numeric_limits<float>::max()) {
    std::string text = plainForm(static_cast<float>(value), NumberKind::Single);
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

void setTitle(Figure& figure, const std::string& what, const PlotRequest& request,
              const std::vector<LoadedInput>& inputs) {
  std::string title = what;
  std::string files;
  for (const std::string& input : request.inputs) {
    files += (files.empty() ? "" : ", ") + baseName(input);
  }
  if (!files.empty()) title += " of " + files;
  figure.title = title;

  std::string changed;
  if (!inputs.empty()) {
    const OdeInputs defaults;
    for (const ModelInputField& field : kModelInputFields) {
      // The initial state is no parameter of the run.
      if (field.range == ValueRange::Any || field.range == ValueRange::Velocity) continue;
      // The first input is the reference; one input with a different value makes the field
      // unshared and keeps it out of the subtitle, since one line could not be true of every
      // curve.
      const double value = inputs.front().values.inputs.*field.odeMember;
      bool shared = true;
      for (const LoadedInput& input : inputs)
        shared &= input.values.inputs.*field.odeMember == value;
      // Compared as the floats the dialogs store, so that a program run's .01 is .01.
      const auto single = [](double v) { return static_cast<float>(v); };
      if (!shared || single(value) == single(defaults.*field.odeMember)) continue;
      std::string name = field.name;
      for (char& c : name) c = c == '-' ? ' ' : c;
      changed += (changed.empty() ? "" : ", ") + name + " " + shortNumber(value);
    }
    // Clearing is final: once two inputs disagree, nothing refills the name, so mixed models leave
    // the subtitle without one. A shared "ode" with a drive frequency of 0.5 that is not the
    // start-up value gives "ode model, drive frequency .5".
    std::string model = inputs.front().values.model;
    for (const LoadedInput& input : inputs) {
      if (input.values.model != model) model.clear();
    }
    if (!model.empty()) changed = model + " model" + (changed.empty() ? "" : ", " + changed);
  }
  figure.subtitle = changed;
}

std::optional<std::vector<float>> drawable(const std::vector<double>& values, std::size_t& beyond) {
  std::vector<float> out(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The comparison is negated so that NaN is refused too; a plain "greater than" would let it
    // through. `beyond` gets the first offending index and is left untouched on success.
    if (!(std::fabs(values[i]) <= std::numeric_limits<float>::max())) {
      beyond = i;
      return std::nullopt;
    }
    out[i] = static_cast<float>(values[i]);
  }
  return out;
}

}  // namespace pendula::lab

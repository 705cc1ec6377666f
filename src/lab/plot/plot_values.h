// The run's values behind each input of a picture: from plot's options, the run's
// record, the input's own header, or else the start-up values, in that order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lab/base/model_inputs.h"
#include "lab/base/run_header.h"
#include "lab/plot/plot_request.h"

namespace pendula::lab {

struct InputValues {
  OdeInputs inputs;                  // every value; the start-up one where nothing names it
  std::string model;                 // "ode", "program", or "" when nothing names it
  std::vector<std::string> assumed;  // the option names of the start-up values taken
};

// The values of an input with `header` (nothing for a .dat file or an older CSV).
InputValues valuesFor(const PlotRequest& request, const std::optional<RunHeader>& header);

// The option names of the values the picture of `request` computes with for an input
// that is a CSV (`csv`) or a .dat file, in the order of the options.
std::vector<std::string> valuesUsed(const PlotRequest& request, bool csv);

// The note for `input` that names the start-up values it assumed among `used`, or ""
// when it assumed none of them.
std::string assumedValuesNote(const std::string& input, const InputValues& values,
                              const std::vector<std::string>& used);

// The value of option `name` in `inputs`.
double valueNamed(const OdeInputs& inputs, const std::string& name);

}  // namespace pendula::lab

// The options `pendula orbit` and `pendula continue` share: the pendula's values (the
// start's initial values and parameters), the section, the period and Newton's method.
#pragma once

#include <CLI/CLI.hpp>
#include <array>
#include <string>

#include "lab/base/model_input_fields.h"
#include "lab/orbits/periodic_orbit.h"

namespace pendula {

class OrbitOptions {
 public:
  void addTo(CLI::App& command);
  // The search the options ask for, and the start's initial values in `start`; throws
  // lab::UsageError.
  lab::OrbitSearch search(lab::MapState& start) const;

 private:
  std::array<std::string, lab::kModelInputFields.size()> values_;
  std::array<CLI::Option*, lab::kModelInputFields.size()> valueOptions_{};
  std::string period_ = "0", section_ = "0", settle_ = "200", tolerance_ = "1e-10",
              periodTolerance_ = "1e-3", maxSteps_ = "40";
};

}  // namespace pendula

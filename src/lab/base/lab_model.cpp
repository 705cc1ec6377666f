// The names of the lab's models.
#include "lab/base/lab_model.h"

namespace pendula::lab {

const char* labModelName(LabModel model) { return model == LabModel::Ode ? "ode" : "program"; }

std::optional<LabModel> labModelNamed(std::string_view name) {
  if (name == "program") return LabModel::Program;
  if (name == "ode") return LabModel::Ode;
  return std::nullopt;
}

}  // namespace pendula::lab

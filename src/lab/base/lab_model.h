// The two models a lab run computes with: the interactive program's own arithmetic
// (float storage, the float clock summed step by step) or the physics model (double
// precision, an exact clock, angles as whole turns and a remainder).
#pragma once

#include <optional>
#include <string_view>

namespace pendula::lab {

enum class LabModel { Program, Ode };

// "program" and "ode", as options, records and file headers name them.
const char* labModelName(LabModel model);
std::optional<LabModel> labModelNamed(std::string_view name);

}  // namespace pendula::lab

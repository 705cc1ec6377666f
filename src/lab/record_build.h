// The parts every run record shares: the program and its build, and the arithmetic the
// numbers were computed with.
#pragma once

#include <nlohmann/json.hpp>

namespace pendula::lab {

// {"name", "version", "build": {"compiler", "type", "date"}}.
nlohmann::json programEntry();

// The mantissa widths, the compiler, contraction off and the CPU features of the build.
nlohmann::json arithmeticEntry();

}  // namespace pendula::lab

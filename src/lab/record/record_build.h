// The parts every run record shares: the program and its build, the arithmetic the
// numbers were computed with, and the list of output files.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lab/record/recorded_output.h"

namespace pendula::lab {

// {"name", "version", "build": {"compiler", "type", "date"}}.
nlohmann::json programEntry();

// The output files: [{"role", "path", "bytes", "sha256"}, ...].
nlohmann::json outputsEntry(const std::vector<RecordedOutput>& outputs);

// The mantissa widths, the compiler, contraction off and the CPU features of the build.
nlohmann::json arithmeticEntry();

// How an ode-model run computed: the kernel that ran it and why any other kernel gives
// the same bits.
nlohmann::json odeArithmeticEntry(const std::string& kernel);

}  // namespace pendula::lab

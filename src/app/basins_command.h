// `pendula basins`: which attractor each run of a grid of two values reaches, as a CSV and
// a map.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace pendula {

// Adds the subcommand to `root`; when it is chosen, `action` runs it (see subcommand.h).
void addBasinsCommand(CLI::App& root, std::function<int()>& action);

}  // namespace pendula

// `pendula orbit`: a periodic orbit of the drive-period map, its Floquet multipliers and
// its stability, found by Newton's method from the values given or the motion they start.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace pendula {

// Adds the subcommand to `root`; when it is chosen, `action` runs it (see subcommand.h).
void addOrbitCommand(CLI::App& root, std::function<int()>& action);

}  // namespace pendula

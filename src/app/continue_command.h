// `pendula continue`: a periodic orbit followed through one parameter's range, with its
// stability along the branch and the bifurcations located on it, written as CSV.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace pendula {

// Adds the subcommand to `root`; when it is chosen, `action` runs it (see subcommand.h).
void addContinueCommand(CLI::App& root, std::function<int()>& action);

}  // namespace pendula

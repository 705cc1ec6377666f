// The `pendula explore` subcommand: its options and the action that opens the explorer.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace pendula {

// Adds "explore" to `root`, its options bound to storage of its own, and sets `action`
// to open the explorer's window when the subcommand is chosen.
void addExploreCommand(CLI::App& root, std::function<int()>& action);

}  // namespace pendula

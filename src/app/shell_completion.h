// A bash completion script made from the command tree's own options, so that it can never
// offer an option the program does not take or miss one it does.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace pendula {

// The script for `root`: its commands, each command's options, and for an option's value
// the file names (a value named FILE, and positional arguments) or the words of a value
// named as alternatives ("window|terminal|headless").
std::string bashCompletion(const CLI::App& root);

}  // namespace pendula

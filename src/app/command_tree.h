// The whole command line as one tree: the interactive program's options on the root and
// every command of the lab below it. The dispatcher parses into it; the shell completion
// is generated from it, so both always know the same options.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

#include "app/options.h"

namespace pendula {

struct CommandTree {
  CommandTree();
  CommandTree(const CommandTree&) = delete;
  CommandTree& operator=(const CommandTree&) = delete;

  CLI::App root{"Two coupled, damped pendula", "pendula"};
  InteractiveOptions interactive;
  // Set by the parse when the line chooses a command: runs it, returns the exit status.
  std::function<int()> action;
};

}  // namespace pendula

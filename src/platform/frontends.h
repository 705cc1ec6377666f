// The front-ends the process entry can choose from.
#pragma once

#include <memory>
#include <string>

#include "services/frontend.h"

namespace pendula {

struct FrontendOptions {
  bool unpaced = false;  // show at most 60 frames a second but never wait
};

// A display server answers (the window front-end can run).
bool windowAvailable();
std::unique_ptr<Frontend> makeWindowFrontend(const FrontendOptions& options);

// Standard input and output are terminals (the terminal front-end can run).
bool terminalAvailable();
std::unique_ptr<Frontend> makeTerminalFrontend(const FrontendOptions& options);

}  // namespace pendula

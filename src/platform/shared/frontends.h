// The front-ends the process entry can choose from.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "services/frontend.h"

namespace pendula {

struct FrontendOptions {
  bool unpaced = false;  // show at most 60 frames a second but never wait
  bool panel = false;    // the analysis panel beside the emulated screen
  // Where the panel's section points go at the end (collect's CSV); empty for nowhere.
  std::string panelDump;
  // Keys typed before the user's own (the window's --keys): the key of one poll, or
  // nothing once the script is used up. Empty for none.
  std::function<std::optional<std::string>(const Screen&)> scriptedKeys;
};

// The environment names a desktop display (DISPLAY or WAYLAND_DISPLAY).
bool displayNamed();

// The window front-end, when a window can really be shown: only SDL's desktop video
// drivers are tried (X11 for DISPLAY, Wayland for WAYLAND_DISPLAY), and the window
// must exist and be mapped. Otherwise returns null and puts the reason, one line
// without the program's name, into `whyNot`.
std::unique_ptr<Frontend> openWindowFrontend(const FrontendOptions& options, std::string* whyNot);

// A front-end that cannot run in this session; the message is one line without the
// program's name, and the process ends as for a usage problem.
struct FrontendRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Standard input and output are terminals (the terminal front-end can run).
bool terminalAvailable();
// Throws FrontendRefused, before the terminal is taken, for a terminal that cannot show
// the picture (TERM=dumb).
std::unique_ptr<Frontend> makeTerminalFrontend(const FrontendOptions& options);

}  // namespace pendula

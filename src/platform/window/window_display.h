// What the window front-end needs to know of the desktop display before SDL opens it.
#pragma once

#include <string>

namespace pendula {

// The SDL video drivers worth trying, as SDL's comma-separated list: "x11" when DISPLAY
// is set, "wayland" when WAYLAND_DISPLAY names a socket that can be found; empty when
// no desktop display is named.
std::string desktopVideoDrivers();

// "DISPLAY=:0, WAYLAND_DISPLAY=wayland-0" as the environment names them, for messages.
std::string displayDescription();

// Thrown by the window front-end when no window can be shown; `what` is one line.
struct WindowUnavailable {
  std::string reason;
};

}  // namespace pendula

// Which interactive front-ends this session offers: a desktop display that SDL's X11
// or Wayland driver can open, and a terminal on standard input and output.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/shared/frontends.h"
#include "platform/window/window_display.h"

namespace pendula {

namespace {

bool nonEmpty(const char* value) { return value != nullptr && *value != '\0'; }

// Wayland's client library finds its socket under XDG_RUNTIME_DIR unless the name is a
// full path; without either it only complains ("XDG_RUNTIME_DIR is invalid").
bool waylandUsable() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (!nonEmpty(display)) return false;
  return display[0] == '/' || nonEmpty(std::getenv("XDG_RUNTIME_DIR"));
}

}  // namespace

bool displayNamed() {
  return nonEmpty(std::getenv("DISPLAY")) || nonEmpty(std::getenv("WAYLAND_DISPLAY"));
}

std::string desktopVideoDrivers() {
  const bool x11 = nonEmpty(std::getenv("DISPLAY"));
  const bool wayland = waylandUsable();
  // A user's own choice among the desktop drivers stands; any other (dummy, offscreen,
  // kmsdrm) would run with no window the user can see.
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (nonEmpty(chosen)) {
    const std::string name = chosen;
    if (name == "x11" && x11) return name;
    if (name == "wayland" && wayland) return name;
  }
  std::string drivers;
  if (x11) drivers = "x11";
  if (wayland) drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

std::string displayDescription() {
  std::string names;
  const auto add = [&](const char* variable) {
    const char* value = std::getenv(variable);
    if (!nonEmpty(value)) return;
    if (!names.empty()) names += ", ";
    names += std::string(variable) + "=" + value;
  };
  add("DISPLAY");
  add("WAYLAND_DISPLAY");
  return names.empty() ? "no display named" : names;
}

bool terminalAvailable() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

}  // namespace pendula

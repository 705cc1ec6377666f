// Which interactive front-ends this session offers: a display server that answers,
// and a terminal on standard input and output.
#include <SDL.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/frontends.h"

namespace pendula {

namespace {

bool nonEmpty(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

bool windowAvailable() {
  // Without a display named, SDL would only find its dummy drivers or wait on nothing.
  if (!nonEmpty(std::getenv("DISPLAY")) && !nonEmpty(std::getenv("WAYLAND_DISPLAY"))) {
    return false;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
  return true;
}

bool terminalAvailable() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

}  // namespace pendula

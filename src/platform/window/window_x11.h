// What the window front-end asks the X server directly, through the libX11 that SDL
// has loaded: whether a window manager runs.
#pragma once

namespace pendula {

// True when a window manager announces itself on `display` (an X11 Display*), or when
// that cannot be told; false only where surely none runs, as on a bare X server.
bool windowManagerRunning(void* display);

}  // namespace pendula

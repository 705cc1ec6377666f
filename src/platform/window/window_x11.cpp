// Asks the X server whether a window manager runs: EWMH window managers set
// _NET_SUPPORTING_WM_CHECK on the root window. libX11 is looked up at run time in the
// copy SDL loaded, so nothing here links against it.
#include "platform/window/window_x11.h"

#include <dlfcn.h>

namespace pendula {

bool windowManagerRunning(void* display) {
  if (display == nullptr) return true;
  void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!library) return true;
  using Atom = unsigned long;
  using Window = unsigned long;
  const auto internAtom =
      reinterpret_cast<Atom (*)(void*, const char*, int)>(dlsym(library, "XInternAtom"));
  const auto rootWindow = reinterpret_cast<Window (*)(void*)>(dlsym(library, "XDefaultRootWindow"));
  const auto getProperty =
      reinterpret_cast<int (*)(void*, Window, Atom, long, long, int, Atom, Atom*, int*,
                               unsigned long*, unsigned long*, unsigned char**)>(
          dlsym(library, "XGetWindowProperty"));
  const auto release = reinterpret_cast<int (*)(void*)>(dlsym(library, "XFree"));
  bool running = true;
  if (internAtom && rootWindow && getProperty && release) {
    const Atom check = internAtom(display, "_NET_SUPPORTING_WM_CHECK", 1);
    running = false;
    if (check != 0) {
      constexpr Atom kAnyPropertyType = 0;
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (getProperty(display, rootWindow(display), check, 0, 1, 0, kAnyPropertyType, &type,
                      &format, &items, &after, &data) == 0) {
        running = items > 0;
      }
      if (data) release(data);
    }
  }
  dlclose(library);
  return running;
}

}  // namespace pendula

// Asking a test's window to close as a window manager does for its close button. Include
// it last: Xlib's macros (None, Bool, Status) must not meet the headers before it.
#pragma once

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstring>
#include <string>

namespace pendula::testing {

// Sends WM_DELETE_WINDOW to `window` on `display`. libX11 is opened at run time, so the
// test program needs no X library of its own at link time.
inline bool sendCloseRequest(const std::string& display, unsigned long window) {
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY);
  if (!x11) return false;
  const auto openDisplay = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  const auto internAtom =
      reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x11, "XInternAtom"));
  const auto sendEvent =
      reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(x11, "XSendEvent"));
  const auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
  const auto closeDisplay = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
  bool sent = false;
  if (openDisplay && internAtom && sendEvent && flush && closeDisplay) {
    if (Display* connection = openDisplay(display.c_str())) {
      XEvent event;
      std::memset(&event, 0, sizeof event);
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = internAtom(connection, "WM_PROTOCOLS", False);
      event.xclient.format = 32;
      event.xclient.data.l[0] =
          static_cast<long>(internAtom(connection, "WM_DELETE_WINDOW", False));
      event.xclient.data.l[1] = CurrentTime;
      sent = sendEvent(connection, window, False, NoEventMask, &event) != 0;
      flush(connection);
      closeDisplay(connection);
    }
  }
  dlclose(x11);
  return sent;
}

}  // namespace pendula::testing

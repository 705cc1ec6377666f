// The window's X error handler, set through the libX11 that SDL has loaded.
#include "platform/window/window_x_errors.h"

#include <dlfcn.h>

namespace pendula {

namespace {

bool errorSeen = false;

extern "C" int noteXError(void*, void*) {
  errorSeen = true;
  return 0;
}

}  // namespace

bool xErrorSeen() { return errorSeen; }

void XErrorGuard::install() {
  library_ = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!library_) return;
  set_ = reinterpret_cast<SetHandler>(dlsym(library_, "XSetErrorHandler"));
  sync_ = reinterpret_cast<Sync>(dlsym(library_, "XSync"));
  if (set_ && sync_) {
    previous_ = set_(noteXError);
  } else {
    dlclose(library_);
    library_ = nullptr;
  }
}

void XErrorGuard::takeOver() {
  if (library_) set_(noteXError);
}

void XErrorGuard::settle(void* display) {
  if (library_ && display) sync_(display, 0);
}

void XErrorGuard::remove() {
  if (!library_) return;
  set_(previous_);
  dlclose(library_);
  library_ = nullptr;
}

}  // namespace pendula

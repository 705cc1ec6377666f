// The window's X error handler: X errors are noted for the next poll, not fatal.
#pragma once

namespace pendula {

// X errors. Xlib's default handler ends the process at once with status 1, which an
// X error such as the window being destroyed from outside would cause: files would not
// be closed and the status would be wrong. The program's handler only notes the error,
// and the next poll ends the program normally. SDL loads libX11 itself, so the handler
// is set through the library already loaded; on other video drivers nothing is done.
class XErrorGuard {
 public:
  using Handler = int (*)(void*, void*);
  using SetHandler = Handler (*)(Handler);
  using Sync = int (*)(void*, int);

  void install();
  // Before the window is destroyed: the program's handler again, should SDL have put
  // its own back meanwhile.
  void takeOver();
  // Waits until the X server has answered every request sent on `display`, so that
  // the errors of the last ones reach the program's handler.
  void settle(void* display);
  // After SDL closed the display; the library stays loaded until the handle is closed.
  void remove();

 private:
  void* library_ = nullptr;
  SetHandler set_ = nullptr;
  Sync sync_ = nullptr;
  Handler previous_ = nullptr;
};

// The program's handler has noted an X error.
bool xErrorSeen();

}  // namespace pendula

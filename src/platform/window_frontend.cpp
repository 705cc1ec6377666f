// The window front-end (SDL2): the emulated screen scaled into a resizable window at
// the 4:3 ratio of a PC monitor with crisp pixels, keys from the keyboard, Alt+Enter
// for full screen, and closing the window as the program's normal end.
//
// Pacing: a poll that finds the screen changed shows it and waits for the next display
// frame (the renderer's vertical sync, or the frame clock where the present does not
// wait); a poll that finds it unchanged returns at once. Host events are pumped at most
// once a millisecond, so a run of polls with nothing to show costs next to nothing.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/frame_pacer.h"
#include "platform/frontend_stats.h"
#include "platform/frontends.h"
#include "platform/termination_signals.h"
#include "platform/window_geometry.h"
#include "platform/window_keys.h"
#include "services/errors.h"
#include "services/font.h"
#include "services/screen.h"

// Last: it brings Xlib's macros along.
#include <SDL_syswm.h>

namespace pendula {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kEventInterval = std::chrono::milliseconds(1);
constexpr auto kSleepSlice = std::chrono::milliseconds(5);

// X errors. Xlib's default handler ends the process at once with status 1, which an
// X error such as the window being destroyed from outside would cause: files would not
// be closed and the status would be wrong. The program's handler only notes the error,
// and the next poll ends the program normally. SDL loads libX11 itself, so the handler
// is set through the library already loaded; on other video drivers nothing is done.
bool xErrorSeen = false;

extern "C" int noteXError(void*, void*) {
  xErrorSeen = true;
  return 0;
}

class XErrorGuard {
 public:
  using Handler = int (*)(void*, void*);
  using SetHandler = Handler (*)(Handler);
  using Sync = int (*)(void*, int);

  void install() {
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
  // Before the window is destroyed: the program's handler again, should SDL have put
  // its own back meanwhile.
  void takeOver() {
    if (library_) set_(noteXError);
  }
  // Waits until the X server has answered every request sent on `display`, so that
  // the errors of the last ones reach the program's handler.
  void settle(void* display) {
    if (library_ && display) sync_(display, 0);
  }
  // After SDL closed the display; the library stays loaded until the handle is closed.
  void remove() {
    if (!library_) return;
    set_(previous_);
    dlclose(library_);
    library_ = nullptr;
  }

 private:
  void* library_ = nullptr;
  SetHandler set_ = nullptr;
  Sync sync_ = nullptr;
  Handler previous_ = nullptr;
};

[[noreturn]] void sdlFailure(const std::string& what) {
  throw std::runtime_error("the window cannot be opened: " + what + ": " + SDL_GetError());
}

class WindowFrontend : public Frontend {
 public:
  explicit WindowFrontend(const FrontendOptions& options);
  ~WindowFrontend() override { close(); }

  std::string poll(const Screen& screen) override;
  void idle(const Screen& screen) override;
  void sleepFor(std::chrono::microseconds duration) override;
  void setTitle(const std::string& title) override;
  void shutdown(const Screen& screen) override;

 private:
  // Throws ProgramEnd once the window was closed or a termination signal came.
  void checkEnd() const {
    if (closeRequested_ || xErrorSeen || terminationRequested()) throw ProgramEnd{};
  }
  void pumpEvents();
  void handle(const SDL_Event& event);
  void queueKey(std::string key, Clock::time_point when);
  // Shows `screen` when it changed (paced: then waits for the frame) or when the window
  // needs its picture again. `mayWait` is false where the caller waits anyway.
  void showIfChanged(const Screen& screen, bool mayWait);
  void upload(const Screen& screen);
  void present();
  std::string nextKey();
  void open();
  void close();

  FrontendOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0, textureHeight_ = 0;
  std::vector<std::uint32_t> argb_;
  bool sdlStarted_ = false;
  XErrorGuard xErrors_;
  void* x11Display_ = nullptr;  // the window's X display, where there is one

  std::deque<std::string> keys_;
  bool closeRequested_ = false;
  bool redrawNeeded_ = false;
  bool fullScreen_ = false;
  bool everShown_ = false;
  std::uint64_t shownVersion_ = 0;
  Clock::time_point lastPump_{};
  FramePacer pacer_;
  FrontendStats stats_{"window"};
};

WindowFrontend::WindowFrontend(const FrontendOptions& options) : options_(options) {
  try {
    open();
  } catch (...) {
    close();  // what was opened before the failure
    throw;
  }
}

void WindowFrontend::open() {
  // The program's own handlers turn SIGINT and SIGTERM into its normal end.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) sdlFailure("SDL_Init");
  sdlStarted_ = true;
  xErrors_.install();
  installTerminationHandlers();

  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
  // Leave room for the window's frame and the desktop's panels.
  const PictureRect size = initialWindowSize(usable.w * 9 / 10, usable.h * 9 / 10);
  window_ = SDL_CreateWindow("Pendula", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                             size.height, SDL_WINDOW_RESIZABLE);
  if (!window_) sdlFailure("SDL_CreateWindow");
  SDL_SetWindowMinimumSize(window_, 160, 120);
  SDL_SysWMinfo system;
  SDL_VERSION(&system.version);
  if (SDL_GetWindowWMInfo(window_, &system) && system.subsystem == SDL_SYSWM_X11) {
    x11Display_ = system.info.x11.display;
  }

  const Uint32 sync = options_.unpaced ? 0 : SDL_RENDERER_PRESENTVSYNC;
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | sync);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) sdlFailure("SDL_CreateRenderer");

  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate >= 30) {
    pacer_.setPeriod(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) /
                     mode.refresh_rate);
  }
  if (stats_.enabled()) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
      stats_.note(
          std::string("renderer ") + info.name + ", vertical sync " +
          ((info.flags & SDL_RENDERER_PRESENTVSYNC) ? "asked for" : "off") + ", frame " +
          std::to_string(
              std::chrono::duration_cast<std::chrono::microseconds>(pacer_.period()).count()) +
          " us");
    }
  }
  SDL_StartTextInput();
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
}

void WindowFrontend::close() {
  xErrors_.takeOver();
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  xErrors_.settle(x11Display_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (sdlStarted_) SDL_Quit();
  sdlStarted_ = false;
  xErrors_.remove();
}

void WindowFrontend::queueKey(std::string key, Clock::time_point when) {
  stats_.keyArrived(when);
  keys_.push_back(std::move(key));
}

void WindowFrontend::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closeRequested_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
          redrawNeeded_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      const bool alt = (key.mod & KMOD_ALT) != 0;
      if (alt && (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER)) {
        if (event.key.repeat == 0) {
          fullScreen_ = !fullScreen_;
          SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
          SDL_ShowCursor(fullScreen_ ? SDL_DISABLE : SDL_ENABLE);
          redrawNeeded_ = true;
        }
        break;
      }
      std::string text = keyTextOfKeyPress(key.sym, key.mod);
      if (!text.empty()) queueKey(std::move(text), Clock::now());
      break;
    }
    case SDL_TEXTINPUT:
      for (std::string& text : keyTextsOfTextInput(event.text.text)) {
        queueKey(std::move(text), Clock::now());
      }
      break;
    default:
      break;
  }
}

void WindowFrontend::pumpEvents() {
  lastPump_ = Clock::now();
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(event);
}

void WindowFrontend::upload(const Screen& screen) {
  const int width = screen.width(), height = screen.height();
  if (!texture_ || width != textureWidth_ || height != textureHeight_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    if (!texture_) sdlFailure("SDL_CreateTexture");
    textureWidth_ = width;
    textureHeight_ = height;
  }
  std::uint32_t colours[256];
  for (int value = 0; value < 256; ++value) {
    colours[value] = 0xFF000000u | screen.rgb(static_cast<std::uint8_t>(value));
  }
  const std::vector<std::uint8_t>& pixels = screen.pixels();
  argb_.resize(pixels.size());
  std::transform(pixels.begin(), pixels.end(), argb_.begin(),
                 [&](std::uint8_t value) { return colours[value]; });
  SDL_UpdateTexture(texture_, nullptr, argb_.data(), width * 4);
}

void WindowFrontend::present() {
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const PictureRect fitted = fitPicture(outputWidth, outputHeight);
  const SDL_Rect target{fitted.x, fitted.y, fitted.width, fitted.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (texture_) SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
  redrawNeeded_ = false;
}

void WindowFrontend::showIfChanged(const Screen& screen, bool mayWait) {
  const bool changed = !everShown_ || screen.version() != shownVersion_;
  if (!changed) {
    if (redrawNeeded_) present();
    return;
  }
  if (options_.unpaced) {
    const Clock::time_point now = Clock::now();
    if (mayWait && !pacer_.mayShowUnpaced(now)) return;  // shown by a later poll
    pacer_.shownUnpaced(now);
  }
  upload(screen);
  present();
  everShown_ = true;
  shownVersion_ = screen.version();
  const Clock::time_point shown = Clock::now();
  stats_.pictureShown(shown);
  if (!options_.unpaced) {
    const Clock::time_point until = pacer_.frameShown(shown);
    if (mayWait && until > shown) std::this_thread::sleep_until(until);
  }
}

std::string WindowFrontend::nextKey() {
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

std::string WindowFrontend::poll(const Screen& screen) {
  stats_.polled();
  if (Clock::now() - lastPump_ >= kEventInterval) pumpEvents();
  checkEnd();
  showIfChanged(screen, true);
  return nextKey();
}

void WindowFrontend::idle(const Screen& screen) {
  checkEnd();
  showIfChanged(screen, false);
  if (!keys_.empty()) return;
  // Sleep until the next event or the end of the frame, whichever comes first; long
  // after the last picture, a whole frame.
  const Clock::time_point now = Clock::now();
  const Clock::time_point frameEnd =
      pacer_.nextFrame() > now ? pacer_.nextFrame() : now + pacer_.period();
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(frameEnd - now);
  const int timeout = static_cast<int>(std::max<long long>(left.count(), 1));
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, timeout)) handle(event);
  pumpEvents();
  checkEnd();
}

void WindowFrontend::sleepFor(std::chrono::microseconds duration) {
  const Clock::time_point end = Clock::now() + duration;
  for (;;) {
    pumpEvents();
    if (redrawNeeded_) present();
    // A close or a signal ends the sleep; the next poll ends the program.
    if (closeRequested_ || xErrorSeen || terminationRequested()) return;
    const Clock::time_point now = Clock::now();
    if (now >= end) return;
    std::this_thread::sleep_for(std::min<Clock::duration>(end - now, kSleepSlice));
  }
}

void WindowFrontend::setTitle(const std::string& title) {
  if (!window_) return;
  std::string utf8;
  for (char c : title) appendCp437AsUtf8(static_cast<std::uint8_t>(c), utf8);
  SDL_SetWindowTitle(window_, utf8.c_str());
}

void WindowFrontend::shutdown(const Screen&) {
  stats_.report();
  close();
}

}  // namespace

std::unique_ptr<Frontend> makeWindowFrontend(const FrontendOptions& options) {
  return std::make_unique<WindowFrontend>(options);
}

}  // namespace pendula

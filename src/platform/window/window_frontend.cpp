// The window front-end's set-up and end, and the Frontend methods the program calls.
#include "platform/window/window_frontend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "platform/shared/termination_signals.h"
#include "platform/shared/window_geometry.h"
#include "platform/window/window_display.h"
#include "platform/window/window_renderer.h"
#include "services/runtime/errors.h"
#include "services/screen/screen.h"

// Last: it brings Xlib's macros along.
#include <SDL_syswm.h>

namespace pendula {

namespace {

constexpr auto kEventInterval = std::chrono::milliseconds(1);
constexpr auto kSleepSlice = std::chrono::milliseconds(5);

[[noreturn]] void unavailable(const std::string& why) { throw WindowUnavailable{why}; }

}  // namespace

void WindowFrontend::sdlFailure(const std::string& what) {
  throw std::runtime_error("the window cannot be opened: " + what + ": " + SDL_GetError());
}

WindowFrontend::WindowFrontend(const FrontendOptions& options)
    : options_(options), unpaced_(options.unpaced) {
  try {
    open();
  } catch (...) {
    close(false);  // what was opened before the failure
    throw;
  }
}

void WindowFrontend::open() {
  // The program's own handlers turn SIGINT and SIGTERM into its normal end.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Only the desktop drivers: the others (offscreen, dummy, kmsdrm) would run with no
  // window the user can see.
  const std::string drivers = desktopVideoDrivers();
  if (drivers.empty()) unavailable("no display is named (DISPLAY or WAYLAND_DISPLAY)");
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    unavailable("no window can be shown on " + displayDescription() + ": " + SDL_GetError());
  }
  sdlStarted_ = true;
  xErrors_.install();
  installTerminationHandlers();

  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
  // Leave room for the window's frame and the desktop's panels.
  const int usableWidth = usable.w * 9 / 10;
  PictureRect size = initialWindowSize(
      options_.panel ? usableWidth * kPictureParts / (kPictureParts + kPanelParts) : usableWidth,
      usable.h * 9 / 10);
  if (options_.panel) {
    size.width += size.width * kPanelParts / kPictureParts;
    panelFonts_ = std::make_unique<FontSet>(loadConsoleFonts());
    raster_ = std::make_unique<PanelRaster>(*panelFonts_);
    panelDump_ = std::make_unique<PanelDump>(options_.panelDump);
  }
  // Hidden until its renderer is chosen, and made for OpenGL at once: an OpenGL
  // renderer would otherwise make SDL destroy the window and create another, and the
  // user (or a test looking for the window) might meet the first one.
  const auto create = [&](Uint32 flags) {
    return SDL_CreateWindow("Pendula", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                            size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | flags);
  };
  window_ = create(SDL_WINDOW_OPENGL);
  if (!window_) window_ = create(0);
  if (!window_) unavailable("the window cannot be created: " + std::string(SDL_GetError()));
  SDL_SetWindowMinimumSize(window_, 160, 120);

  renderer_ = createWindowRenderer(window_, !options_.unpaced);
  if (!renderer_) sdlFailure("SDL_CreateRenderer");
  targetsSupported_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;

  // The X11 driver returns once the server mapped the window; a window that is not
  // shown would leave the user with a program that seems to hang.
  SDL_ShowWindow(window_);
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) == 0 ||
      (SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN) != 0) {
    unavailable("the window was not shown on " + displayDescription());
  }
  SDL_SysWMinfo system;
  SDL_VERSION(&system.version);
  if (SDL_GetWindowWMInfo(window_, &system) && system.subsystem == SDL_SYSWM_X11) {
    x11Display_ = system.info.x11.display;
  }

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

void WindowFrontend::close(bool programEnds) {
  xErrors_.takeOver();
  if (multiple_) SDL_DestroyTexture(multiple_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (panelTexture_) SDL_DestroyTexture(panelTexture_);
  panelTexture_ = nullptr;
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  xErrors_.settle(x11Display_);
  texture_ = nullptr;
  multiple_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  // At the program's end SDL stays open, and the program's X error handler with it.
  // SDL wakes its event wait through a second X connection; a wake-up sent to the
  // window just before it was destroyed fails on the server, and SDL_Quit would read
  // that error while closing the connection, after putting Xlib's default handler
  // back, which ends the process with status 1. The process ends next; the system
  // closes the connections.
  if (programEnds) return;
  if (sdlStarted_) SDL_Quit();
  sdlStarted_ = false;
  xErrors_.remove();
}

void WindowFrontend::checkEnd() const {
  if (closeRequested_ || xErrorSeen() || terminationRequested()) throw ProgramEnd{};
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
  refreshTitle();
  // The script's keys come first; the user's typing meanwhile waits in the queue.
  if (options_.scriptedKeys) {
    if (std::optional<std::string> key = options_.scriptedKeys(screen)) return std::move(*key);
    options_.scriptedKeys = nullptr;
  }
  return nextKey();
}

void WindowFrontend::idle(const Screen& screen) {
  checkEnd();
  showIfChanged(screen, false);
  refreshTitle();
  if (!keys_.empty() || options_.scriptedKeys) return;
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
    refreshTitle();
    // A close or a signal ends the sleep; the next poll ends the program.
    if (closeRequested_ || xErrorSeen() || terminationRequested()) return;
    const Clock::time_point now = Clock::now();
    if (now >= end) return;
    std::this_thread::sleep_for(std::min<Clock::duration>(end - now, kSleepSlice));
  }
}

void WindowFrontend::setTitle(const std::string& title) {
  std::string utf8;
  for (char c : title) appendCp437AsUtf8(static_cast<std::uint8_t>(c), utf8);
  title_.setProgramTitle(std::move(utf8));
  refreshTitle();
}

void WindowFrontend::passCompleted(const PassReport& report) {
  title_.passCompleted(report, Clock::now());
  if (raster_) {
    panel_.passCompleted(report);
    panelDump_->add(panel_.newSectionPoints());
  }
}

void WindowFrontend::simulationRestarted(const PassReport& start) {
  title_.simulationRestarted();
  if (raster_) {
    panel_.restarted(start);
    panelDump_->restarted();
  }
}

void WindowFrontend::notice(const std::string& text) {
  title_.notice(text, Clock::now());
  refreshTitle();
}

void WindowFrontend::refreshTitle() {
  if (!window_) return;
  if (const std::optional<std::string> title = title_.update(Clock::now())) {
    SDL_SetWindowTitle(window_, title->c_str());
  }
}

void WindowFrontend::shutdown(const Screen&) {
  stats_.report();
  if (panelDump_) finishPanelDump(*panelDump_);
  close(true);
  shutDown_ = true;
}

std::unique_ptr<Frontend> openWindowFrontend(const FrontendOptions& options, std::string* whyNot) {
  try {
    return std::make_unique<WindowFrontend>(options);
  } catch (const WindowUnavailable& problem) {
    if (whyNot) *whyNot = problem.reason;
    return nullptr;
  }
}

}  // namespace pendula

// The window front-end (SDL2): the emulated screen scaled sharply into a resizable
// window at the 4:3 ratio of a PC monitor, keys from the keyboard, Alt+Enter for full
// screen, Ctrl+Tab for fast forward, a title that tells the progress of a collection
// and the dumps' notices, and closing the window as the program's normal end.
//
// Pacing: a poll that finds the screen changed shows it and waits for the next display
// frame (the renderer's vertical sync, or the frame clock where the present does not
// wait); a poll that finds it unchanged returns at once. Host events are pumped at most
// once a millisecond, so a run of polls with nothing to show costs next to nothing.
// Only the rows of the picture that changed are converted and sent to the texture.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/panel/analysis_panel.h"
#include "platform/panel/panel_dump.h"
#include "platform/panel/panel_raster.h"
#include "platform/shared/frame_pacer.h"
#include "platform/shared/frontend_stats.h"
#include "platform/shared/frontends.h"
#include "platform/shared/termination_signals.h"
#include "platform/shared/window_geometry.h"
#include "platform/window/window_display.h"
#include "platform/window/window_keys.h"
#include "platform/window/window_title.h"
#include "platform/window/window_x11.h"
#include "services/runtime/errors.h"
#include "services/screen/font.h"
#include "services/screen/screen.h"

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

// An OpenGL renderer whose driver is Mesa's software rasterizer (llvmpipe, softpipe).
bool rasterizesInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
    return false;
  }
  using GetString = const unsigned char* (*)(unsigned);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  constexpr unsigned kGlRenderer = 0x1F01;
  const unsigned char* name = getString(kGlRenderer);
  if (!name) return false;
  const std::string text(reinterpret_cast<const char*>(name));
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
    if (text.find(software) != std::string::npos) return true;
  }
  return false;
}

[[noreturn]] void unavailable(const std::string& why) { throw WindowUnavailable{why}; }

class WindowFrontend : public Frontend {
 public:
  explicit WindowFrontend(const FrontendOptions& options);
  ~WindowFrontend() override {
    if (!shutDown_) close(false);
  }

  std::string poll(const Screen& screen) override;
  void idle(const Screen& screen) override;
  void sleepFor(std::chrono::microseconds duration) override;
  void setTitle(const std::string& title) override;
  void passCompleted(const PassReport& report) override;
  void simulationRestarted(const PassReport& start) override;
  void notice(const std::string& text) override;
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
  // Sends the rows of `screen` that changed since the last upload to the texture;
  // false when no pixel changed.
  bool upload(const Screen& screen);
  void present();
  // Draws the texture into `target`, sharply scaled.
  void drawPicture(const SDL_Rect& target);
  // Brings the panel's texture up to date and draws it into `target`.
  void drawPanel(const SDL_Rect& target);
  bool panelChanged() const { return raster_ && panel_.version() != panelShownVersion_; }
  void toggleFullScreen();
  void toggleFastForward();
  void refreshTitle();
  std::string nextKey();
  void open();
  // Destroys the window; SDL itself is quit unless the program is ending.
  void close(bool programEnds);

  FrontendOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0, textureHeight_ = 0;
  // The whole-multiple stage of the sharp scaling, drawn again after each upload.
  SDL_Texture* multiple_ = nullptr;
  int multipleWidth_ = 0, multipleHeight_ = 0;
  bool multipleStale_ = true;
  bool targetsSupported_ = false;
  std::vector<std::uint32_t> argb_;
  std::vector<std::uint32_t> argbPanel_;
  std::vector<std::uint8_t> uploaded_;  // the pixel values the texture holds
  std::array<std::uint32_t, 256> uploadedColours_{};
  int lastOutputWidth_ = 0, lastOutputHeight_ = 0;
  bool sdlStarted_ = false;
  XErrorGuard xErrors_;
  void* x11Display_ = nullptr;  // the window's X display, where there is one

  std::deque<std::string> keys_;
  bool closeRequested_ = false;
  bool redrawNeeded_ = false;
  bool fullScreen_ = false;
  bool shutDown_ = false;
  bool fullScreenByHand_ = false;  // the window itself covers the display
  SDL_Rect windowed_{0, 0, 0, 0};  // where the window was before
  bool unpaced_ = false;           // the command line's --unpaced, or fast forward by Ctrl+Tab
  WindowTitle title_;
  bool everShown_ = false;
  std::uint64_t shownVersion_ = 0;
  Clock::time_point lastPump_{};
  FramePacer pacer_;
  FrontendStats stats_{"window"};

  // The analysis panel (--panel): right of the picture, a third of its width.
  AnalysisPanel panel_;
  std::unique_ptr<FontSet> panelFonts_;
  std::unique_ptr<PanelRaster> raster_;
  SDL_Texture* panelTexture_ = nullptr;
  std::uint64_t panelShownVersion_ = 0;
};

// The panel's width beside a picture of width `pictureWidth`: 11 parts of the window
// are the picture's 8 and the panel's 3.
constexpr int kPanelParts = 3, kPictureParts = 8;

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
    raster_ = std::make_unique<PanelRaster>(panelFonts_->font16);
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

  const Uint32 sync = options_.unpaced ? 0 : SDL_RENDERER_PRESENTVSYNC;
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | sync);
  if (renderer_ && rasterizesInSoftware(renderer_)) {
    // OpenGL drawn by the processor (a virtual X server, no graphics card) repaints
    // the whole window in threads for every frame; SDL's own renderer into the X
    // server's shared memory costs a fraction of that.
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (!renderer_) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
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
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // The textures lost their contents: everything is sent again.
      uploaded_.clear();
      multipleStale_ = true;
      redrawNeeded_ = true;
      everShown_ = false;
      panelShownVersion_ = ~panel_.version();
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      const bool alt = (key.mod & KMOD_ALT) != 0;
      // Fast forward is the front-end's own: the program never sees Ctrl+Tab.
      if ((key.mod & KMOD_CTRL) != 0 && key.sym == SDLK_TAB) {
        if (event.key.repeat == 0) toggleFastForward();
        break;
      }
      if (alt && (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER)) {
        if (event.key.repeat == 0) toggleFullScreen();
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

bool WindowFrontend::upload(const Screen& screen) {
  const int width = screen.width(), height = screen.height();
  if (!texture_ || width != textureWidth_ || height != textureHeight_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    if (!texture_) sdlFailure("SDL_CreateTexture");
    textureWidth_ = width;
    textureHeight_ = height;
    uploaded_.clear();
  }
  std::array<std::uint32_t, 256> colours;
  for (int value = 0; value < 256; ++value) {
    colours[value] = 0xFF000000u | screen.rgb(static_cast<std::uint8_t>(value));
  }
  const std::vector<std::uint8_t>& pixels = screen.pixels();
  // A new mode, palette or texture: every row is sent.
  const bool all = uploaded_.size() != pixels.size() || colours != uploadedColours_;
  argb_.resize(pixels.size());
  bool any = false;
  int row = 0;
  while (row < height) {
    const auto rowChanged = [&](int y) {
      const std::size_t at = static_cast<std::size_t>(y) * width;
      return all || std::memcmp(&pixels[at], &uploaded_[at], width) != 0;
    };
    if (!rowChanged(row)) {
      ++row;
      continue;
    }
    int end = row + 1;
    while (end < height && rowChanged(end)) ++end;
    // Rows row .. end - 1 changed: convert them and send them as one rectangle.
    const std::size_t first = static_cast<std::size_t>(row) * width;
    const std::size_t count = static_cast<std::size_t>(end - row) * width;
    std::transform(pixels.begin() + first, pixels.begin() + first + count, argb_.begin() + first,
                   [&](std::uint8_t value) { return colours[value]; });
    const SDL_Rect rows{0, row, width, end - row};
    SDL_UpdateTexture(texture_, &rows, argb_.data() + first, width * 4);
    any = true;
    row = end;
  }
  uploaded_ = pixels;
  uploadedColours_ = colours;
  if (any) multipleStale_ = true;
  return any;
}

void WindowFrontend::drawPicture(const SDL_Rect& target) {
  const SharpScale scale = sharpScale(textureWidth_, textureHeight_, target.w, target.h);
  if (scale.exact) {
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    return;
  }
  const int width = textureWidth_ * scale.wholeX, height = textureHeight_ * scale.wholeY;
  if ((scale.wholeX == 1 && scale.wholeY == 1) || !targetsSupported_) {
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    return;
  }
  if (!multiple_ || width != multipleWidth_ || height != multipleHeight_) {
    if (multiple_) SDL_DestroyTexture(multiple_);
    multiple_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  width, height);
    if (!multiple_) sdlFailure("SDL_CreateTexture");
    SDL_SetTextureScaleMode(multiple_, SDL_ScaleModeLinear);
    multipleWidth_ = width;
    multipleHeight_ = height;
    multipleStale_ = true;
  }
  if (multipleStale_) {
    SDL_SetRenderTarget(renderer_, multiple_);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    multipleStale_ = false;
  }
  SDL_RenderCopy(renderer_, multiple_, nullptr, &target);
}

void WindowFrontend::drawPanel(const SDL_Rect& target) {
  if (!panelTexture_) {
    panelTexture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                          PanelLayout::kWidth, PanelLayout::kHeight);
    if (!panelTexture_) sdlFailure("SDL_CreateTexture");
    SDL_SetTextureScaleMode(panelTexture_, SDL_ScaleModeNearest);
    panelShownVersion_ = ~panel_.version();
  }
  if (panel_.version() != panelShownVersion_) {
    // In the colours the emulated screen gives the bobs and the rods.
    PanelColours colours;
    colours.right = uploadedColours_[12] & 0xFFFFFFu;
    colours.left = uploadedColours_[13] & 0xFFFFFFu;
    const auto [first, end] = raster_->update(panel_, colours);
    const std::vector<std::uint32_t>& pixels = raster_->pixels();
    argbPanel_.resize(pixels.size());
    std::transform(pixels.begin(), pixels.end(), argbPanel_.begin(),
                   [](std::uint32_t rgb) { return 0xFF000000u | rgb; });
    const SDL_Rect rows{0, first, PanelLayout::kWidth, end - first};
    SDL_UpdateTexture(panelTexture_, &rows, argbPanel_.data() + first * PanelLayout::kWidth,
                      PanelLayout::kWidth * 4);
    panelShownVersion_ = panel_.version();
  }
  if (target.w > 0 && target.h > 0) SDL_RenderCopy(renderer_, panelTexture_, nullptr, &target);
}

void WindowFrontend::present() {
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const int pictureArea =
      raster_ ? outputWidth * kPictureParts / (kPictureParts + kPanelParts) : outputWidth;
  const PictureRect fitted = fitPicture(pictureArea, outputHeight);
  const SDL_Rect target{fitted.x, fitted.y, fitted.width, fitted.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (texture_) drawPicture(target);
  if (raster_) drawPanel({pictureArea, fitted.y, outputWidth - pictureArea, fitted.height});
  SDL_RenderPresent(renderer_);
  redrawNeeded_ = false;
  if (outputWidth != lastOutputWidth_ || outputHeight != lastOutputHeight_) {
    lastOutputWidth_ = outputWidth;
    lastOutputHeight_ = outputHeight;
    if (stats_.enabled()) {
      // Once the display server has the picture, so that whoever reads the note (a
      // test's screenshot) finds the picture at that size.
      xErrors_.settle(x11Display_);
      stats_.note("picture shown at " + std::to_string(outputWidth) + " x " +
                  std::to_string(outputHeight));
    }
  }
}

void WindowFrontend::showIfChanged(const Screen& screen, bool mayWait) {
  const bool changed = !everShown_ || screen.version() != shownVersion_;
  if (!changed) {
    if (redrawNeeded_) present();
    return;
  }
  if (unpaced_) {
    const Clock::time_point now = Clock::now();
    if (mayWait && !pacer_.mayShowUnpaced(now)) return;  // shown by a later poll
    pacer_.shownUnpaced(now);
  }
  // A change that left every pixel as it was needs no present; a paced run still
  // waits for the frame, so the animation's speed does not depend on what was drawn.
  if (upload(screen) || redrawNeeded_ || !everShown_ || panelChanged()) present();
  everShown_ = true;
  shownVersion_ = screen.version();
  const Clock::time_point shown = Clock::now();
  stats_.pictureShown(shown);
  if (!unpaced_) {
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
  refreshTitle();
  return nextKey();
}

void WindowFrontend::idle(const Screen& screen) {
  checkEnd();
  showIfChanged(screen, false);
  refreshTitle();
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
    refreshTitle();
    // A close or a signal ends the sleep; the next poll ends the program.
    if (closeRequested_ || xErrorSeen || terminationRequested()) return;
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
  if (raster_) panel_.passCompleted(report);
}

void WindowFrontend::simulationRestarted(const PassReport& start) {
  title_.simulationRestarted();
  if (raster_) panel_.restarted(start);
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

void WindowFrontend::toggleFullScreen() {
  fullScreen_ = !fullScreen_;
  SDL_ShowCursor(fullScreen_ ? SDL_DISABLE : SDL_ENABLE);
  redrawNeeded_ = true;
  if (fullScreen_ && x11Display_ && !windowManagerRunning(x11Display_)) {
    // Full screen is a request to the window manager; with none, SDL would draw for
    // the display's size into a window that stays as it was. The window is moved and
    // sized over the display instead, which the X server does itself.
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &bounds) == 0) {
      fullScreenByHand_ = true;
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowPosition(window_, bounds.x, bounds.y);
      SDL_SetWindowSize(window_, bounds.w, bounds.h);
      SDL_RaiseWindow(window_);
      return;
    }
  }
  if (!fullScreen_ && fullScreenByHand_) {
    fullScreenByHand_ = false;
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    SDL_SetWindowBordered(window_, SDL_TRUE);
    return;
  }
  SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void WindowFrontend::toggleFastForward() {
  unpaced_ = !unpaced_;
  // Vertical sync would hold every present back to the display's frame.
  SDL_RenderSetVSync(renderer_, unpaced_ ? 0 : 1);
  title_.setFastForward(unpaced_ != options_.unpaced);
  refreshTitle();
}

void WindowFrontend::shutdown(const Screen&) {
  stats_.report();
  if (raster_) writePanelDumpIfAsked(panel_, options_.panelDump);
  close(true);
  shutDown_ = true;
}

}  // namespace

std::unique_ptr<Frontend> openWindowFrontend(const FrontendOptions& options, std::string* whyNot) {
  try {
    return std::make_unique<WindowFrontend>(options);
  } catch (const WindowUnavailable& problem) {
    if (whyNot) *whyNot = problem.reason;
    return nullptr;
  }
}

}  // namespace pendula

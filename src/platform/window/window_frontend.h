// The window front-end's class, whose methods window_frontend, _present and _events.cpp define.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/panel/analysis_panel.h"
#include "platform/panel/panel_dump.h"
#include "platform/panel/panel_raster.h"
#include "platform/shared/frame_pacer.h"
#include "platform/shared/frontend_stats.h"
#include "platform/shared/frontends.h"
#include "platform/window/window_title.h"
#include "platform/window/window_x_errors.h"
#include "services/screen/font.h"

namespace pendula {

class Screen;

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
  using Clock = std::chrono::steady_clock;

  // The panel's width beside a picture of width `pictureWidth`: 11 parts of the window
  // are the picture's 8 and the panel's 3.
  static constexpr int kPanelParts = 3, kPictureParts = 8;

  [[noreturn]] static void sdlFailure(const std::string& what);

  // Throws ProgramEnd once the window was closed or a termination signal came.
  void checkEnd() const;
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
  std::unique_ptr<PanelDump> panelDump_;  // the section points of --panel-dump
  SDL_Texture* panelTexture_ = nullptr;
  std::uint64_t panelShownVersion_ = 0;
};

}  // namespace pendula

// The explorer's window (SDL2): the map of the current view filling in from the session's
// snapshots, a rubber band while a rectangle is dragged, the chosen point's panel at the
// right, and the status, message and help lines below. The picture is drawn one to one,
// so that a finished view shows the very pixels of the sweep's PNG of its grid.
#pragma once

#include <SDL.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "lab/explore/explore_point.h"
#include "lab/explore/explore_session.h"
#include "lab/figure/plot_figure.h"
#include "platform/explore/explore_canvas.h"
#include "platform/explore/explore_history.h"
#include "platform/explore/explore_map_frame.h"
#include "services/screen/font.h"

namespace pendula {

struct ExplorerOptions {
  lab::SweepOptions sweep;           // as the explore command reads them: two --vary FROM:TO
  lab::PictureSize size{1100, 680};  // of the picture, the map and its axes
  // Where the explorer notes what it has shown and saved, a line each (PENDULA_STATS);
  // empty for nowhere.
  std::string eventLog;
};

// Opens the window and explores until Escape, the window's close or a termination
// signal (status 0). Bad options are one line on `errors` and status 2; a window that
// cannot be opened, status 1.
int runExplorer(const ExplorerOptions& options, std::ostream& errors);

class ExplorerWindow {
 public:
  ExplorerWindow(const ExplorerOptions& options, lab::ExploreView first, int threads);
  ~ExplorerWindow();
  ExplorerWindow(const ExplorerWindow&) = delete;
  ExplorerWindow& operator=(const ExplorerWindow&) = delete;

  // Runs until the user ends it.
  void run();

 private:
  using Clock = std::chrono::steady_clock;

  void open();
  void release();
  void handle(const SDL_Event& event);
  void key(SDL_Keycode key);
  void mouseUp(int x, int y);
  void wheel(int notches);
  // Shows `view` after the current one (or in its place when `remember` is false).
  void show(const lab::ExploreView& view);
  // Tries to make a view; a refusal goes to the message line.
  template <class MakeView>
  void go(MakeView make);
  void choosePoint(MapCell cell);
  void save();
  // Enter: the chosen point's animation in a window of its own.
  void launchAnimation();
  // Draws a new snapshot when the session has more to show and the last drawing is old
  // enough; the status line with it.
  void refresh();
  void drawMap(const lab::ExploreSnapshot& snapshot);
  void drawStatus();
  void drawSide();
  void present();
  void note(const std::string& line);
  void upload(SDL_Texture* texture, const std::vector<std::uint32_t>& pixels, int width);

  ExplorerOptions options_;
  MapFrame frame_;
  lab::ExploreSession session_;
  ViewHistory history_;
  std::uint64_t generation_ = 0;  // of the view asked for last
  std::uint64_t drawnGeneration_ = 0;
  std::int64_t drawnPoints_ = -1;
  bool drawnFinished_ = false;
  Clock::time_point nextDrawing_{};
  std::string status_, message_;
  lab::ExploreSnapshot snapshot_;  // the last one taken, its storage kept for the next

  std::optional<lab::ExplorePoint> point_;
  std::optional<MapCell> pointCell_;
  bool dragging_ = false;
  int dragX_ = 0, dragY_ = 0, mouseX_ = 0, mouseY_ = 0;
  bool quit_ = false;
  bool dirty_ = true;

  FontSet fonts_;
  int sideWidth_ = 0, sideHeight_ = 0, statusHeight_ = 0;
  Canvas side_, statusLines_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* mapTexture_ = nullptr;
  SDL_Texture* sideTexture_ = nullptr;
  SDL_Texture* statusTexture_ = nullptr;
  std::FILE* log_ = nullptr;
  std::vector<pid_t> animations_;  // started by Enter, not yet reaped
};

}  // namespace pendula

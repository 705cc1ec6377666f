// The explorer's loop: the user's gestures and keys, and the views they lead to.
#include <SDL.h>

#include <exception>
#include <filesystem>
#include <sstream>

#include "lab/sweep/run/sweep_values.h"
#include "platform/explore/explore_launch.h"
#include "platform/explore/explore_texts.h"
#include "platform/explore/explore_window.h"
#include "platform/shared/termination_signals.h"
#include "platform/window/window_display.h"

namespace pendula {

namespace {

// A press and release this close together is a click, not a drag.
constexpr int kClickSlack = 2;
constexpr auto kEventWait = std::chrono::milliseconds(30);

}  // namespace

void ExplorerWindow::run() {
  show(history_.current());
  while (!quit_) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(kEventWait.count()))) {
      handle(event);
      while (!quit_ && SDL_PollEvent(&event)) handle(event);
    }
    reapEnded(animations_);
    if (terminationRequested()) quit_ = true;
    if (quit_) break;
    refresh();
    present();
  }
  note("ended");
}

void ExplorerWindow::show(const lab::ExploreView& view) {
  generation_ = session_.show(view);
  SDL_SetWindowTitle(window_, exploreTitle(view).c_str());
  point_.reset();
  pointCell_.reset();
  drawSide();
  note("view " + std::to_string(generation_) + " asked: " + exploreTitle(view) + "; " +
       exploreSettings(view));
}

template <class MakeView>
void ExplorerWindow::go(MakeView make) {
  try {
    lab::ExploreView view = make();
    history_.go(view);
    message_.clear();
    show(view);
  } catch (const lab::SweepUsageError& refused) {
    message_ = refused.what();
  }
  drawStatus();
}

void ExplorerWindow::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) dirty_ = true;
      break;
    case SDL_KEYDOWN:
      key(event.key.keysym.sym);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT && event.button.x < options_.size.width &&
          event.button.y < options_.size.height) {
        dragging_ = true;
        dragX_ = mouseX_ = event.button.x;
        dragY_ = mouseY_ = event.button.y;
      }
      break;
    case SDL_MOUSEMOTION:
      if (dragging_) {
        mouseX_ = event.motion.x;
        mouseY_ = event.motion.y;
        dirty_ = true;
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT && dragging_)
        mouseUp(event.button.x, event.button.y);
      break;
    case SDL_MOUSEWHEEL:
      wheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
      break;
    default:
      break;
  }
}

void ExplorerWindow::key(SDL_Keycode key) {
  const lab::ExploreView& view = history_.current();
  const std::int64_t ignore = view.settings.ignore, store = view.settings.store;
  const auto measure = [&](const char* name) {
    go([&] { return lab::withMeasure(history_.current(), name); });
  };
  const auto steps = [&](std::int64_t newIgnore, std::int64_t newStore) {
    if (newIgnore == ignore && newStore == store) return;
    go([&] { return lab::withSteps(history_.current(), newIgnore, newStore); });
  };
  switch (key) {
    case SDLK_ESCAPE:
      quit_ = true;
      break;
    case SDLK_BACKSPACE:
      if (history_.back()) {
        message_.clear();
        show(history_.current());
      } else {
        message_ = "this is the first view";
      }
      drawStatus();
      break;
    case SDLK_HOME:
      if (history_.depth() > 1) {
        history_.home();
        message_.clear();
        show(history_.current());
        drawStatus();
      }
      break;
    case SDLK_l:
      measure("lyapunov");
      break;
    case SDLK_p:
      measure("period");
      break;
    case SDLK_r:
      measure("range");
      break;
    case SDLK_LEFTBRACKET:
      steps(halvedSteps(ignore, 0), store);
      break;
    case SDLK_RIGHTBRACKET:
      steps(doubledSteps(ignore), store);
      break;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      steps(ignore, halvedSteps(store, 1));
      break;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
      steps(ignore, doubledSteps(store));
      break;
    case SDLK_s:
      save();
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      launchAnimation();
      break;
    default:
      break;
  }
}

void ExplorerWindow::mouseUp(int x, int y) {
  dragging_ = false;
  dirty_ = true;
  if (std::abs(x - dragX_) <= kClickSlack && std::abs(y - dragY_) <= kClickSlack) {
    if (const std::optional<MapCell> cell = cellAt(frame_, dragX_, dragY_)) choosePoint(*cell);
    return;
  }
  const MapCell from = nearestCell(frame_, dragX_, dragY_);
  const MapCell to = nearestCell(frame_, x, y);
  go([&] { return viewOfCells(history_.current(), from, to); });
}

void ExplorerWindow::wheel(int notches) {
  if (notches == 0) return;
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  const std::optional<MapCell> cell = cellAt(frame_, x, y);
  if (!cell) return;
  const double factor = notches > 0 ? 0.5 : 2.0;
  go([&] { return viewScaledAbout(history_.current(), *cell, factor); });
}

void ExplorerWindow::choosePoint(MapCell cell) {
  const lab::ExploreView& view = history_.current();
  const auto& axes = view.settings.grid.axes;
  const std::int64_t index =
      lab::exploreCell(view, gridIndexOf(axes[0], cell.column), gridIndexOf(axes[1], cell.row));
  point_ = lab::runExplorePoint(view, index);
  pointCell_ = cell;
  drawSide();
  // The cross goes onto the map at its next drawing.
  drawnPoints_ = -1;
  nextDrawing_ = {};
  note("point " + std::to_string(cell.column) + " " + std::to_string(cell.row) + " shown");
}

void ExplorerWindow::save() {
  if (!session_.progress().finished()) {
    message_ = "S: the view is still being computed; save it once it is done";
    drawStatus();
    return;
  }
  const SaveNames names = freeSaveNames(std::filesystem::current_path());
  lab::ExploreSaveTargets targets;
  targets.picture = names.picture;
  targets.table = names.table;
  targets.record = names.record;
  targets.pictureSize =
      std::to_string(options_.size.width) + "x" + std::to_string(options_.size.height);
  std::ostringstream errors;
  const int status = session_.save(targets, errors);
  if (status == 0) {
    const auto name = [](const std::string& path) {
      return std::filesystem::path(path).filename().string();
    };
    message_ =
        "saved " + name(names.picture) + ", " + name(names.table) + ", " + name(names.record);
    note(message_);
  } else {
    std::string line = errors.str();
    if (!line.empty() && line.back() == '\n') line.pop_back();
    message_ = "not saved: " + line;
    note(message_);
  }
  drawStatus();
}

void ExplorerWindow::launchAnimation() {
  if (!point_) {
    message_ = "Enter: click a point first; Enter opens its animation";
    note(message_);
    drawStatus();
    return;
  }
  std::vector<std::string> inexact;
  // The first run in a directory asks for the screen before the program starts.
  const bool screenSetUp = std::filesystem::exists("video.dat");
  const std::string keys = animationKeys(point_->inputs, screenSetUp, &inexact);
  const std::vector<std::string> arguments = {"pendula", "--display=window", "--keys", keys};
  std::string error;
  const pid_t pid = spawnThisProgram(arguments, &error);
  if (pid < 0) {
    message_ = "Enter: the animation could not be started: " + error;
  } else {
    animations_.push_back(pid);
    message_ = "Enter: the animation of the point opens in a window of its own";
    if (!inexact.empty()) {
      message_ = "Enter: the animation opens with the nearest the dialog takes for";
      for (const std::string& option : inexact) message_ += " " + option;
    }
    note("animation started: pendula --display=window --keys " + keys);
  }
  drawStatus();
}

int runExplorer(const ExplorerOptions& options, std::ostream& errors) {
  lab::ExploreView first;
  MapFrame frame;
  try {
    frame = mapFrameOf(options.size);
    first = lab::firstView(options.sweep, frame.columns, frame.rows);
  } catch (const lab::SweepUsageError& refused) {
    errors << "explore: " << refused.what() << "\n";
    return 2;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Only the desktop drivers, as the interactive window: the others would run with no
  // window the user can see.
  const std::string drivers = desktopVideoDrivers();
  if (drivers.empty()) {
    errors << "explore: no window can be opened: no display is named (DISPLAY or "
              "WAYLAND_DISPLAY)\n";
    return 1;
  }
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    errors << "explore: no window can be opened on " << displayDescription() << ": "
           << SDL_GetError() << "\n";
    return 1;
  }
  installTerminationHandlers();
  int status = 0;
  try {
    ExplorerWindow window(options, first, first.settings.threads);
    window.run();
  } catch (const std::exception& failure) {
    errors << "explore: " << failure.what() << "\n";
    status = 1;
  }
  // SDL stays open: SDL wakes its event wait through a second X connection, and a wake-up
  // sent to the window just before it was destroyed fails on the server; SDL_Quit would
  // read that error while closing the connection, with Xlib's default handler, which ends
  // the process with status 1. The process ends next; the system closes the connections.
  return status;
}

}  // namespace pendula

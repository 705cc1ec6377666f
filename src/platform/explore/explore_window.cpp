// The explorer's window: set-up, the drawing of the map, the panel and the status lines.
#include "platform/explore/explore_window.h"

#include <algorithm>
#include <stdexcept>

#include "lab/figure/plot_render.h"
#include "lab/sweep/files/sweep_picture.h"
#include "platform/explore/explore_point_panel.h"
#include "platform/explore/explore_texts.h"
#include "platform/panel/panel_raster.h"

namespace pendula {

namespace {

constexpr int kLineHeight = 16;
constexpr int kSmallLineHeight = 10;
constexpr int kPointLineHeight = 10;
constexpr int kPointLines = 15;
constexpr std::uint32_t kBackground = 0x202020;
constexpr std::uint32_t kStatusText = 0xE0E0E0;
constexpr std::uint32_t kMessageText = 0xFFD060;
constexpr std::uint32_t kHelpText = 0x9A9A9A;
// Drawings of a snapshot at most this often while a view computes.
constexpr auto kDrawingInterval = std::chrono::milliseconds(250);
// ... and no more often than every 12 times its own time (about 8 % of a core).
constexpr int kDrawingShare = 12;

std::string measureOf(const lab::SweepMeasures& measures) {
  if (measures.lyapunov) return "lyapunov";
  if (measures.period) return "period";
  return "range";
}

}  // namespace

ExplorerWindow::ExplorerWindow(const ExplorerOptions& options, lab::ExploreView first, int threads)
    : options_(options),
      frame_(mapFrameOf(options.size)),
      session_(threads),
      history_(std::move(first)),
      fonts_(loadConsoleFonts()),
      sideWidth_(PanelLayout::kWidth),
      sideHeight_(PanelLayout::kHeight + kPointLines * kPointLineHeight + 8),
      statusHeight_(kLineHeight + 4 * kSmallLineHeight + 8),
      side_(sideWidth_, sideHeight_, kBackground),
      statusLines_(options.size.width + sideWidth_, statusHeight_, kBackground) {
  if (!options_.eventLog.empty()) log_ = std::fopen(options_.eventLog.c_str(), "ae");
  try {
    open();
  } catch (...) {
    release();
    throw;
  }
}

ExplorerWindow::~ExplorerWindow() { release(); }

void ExplorerWindow::release() {
  if (mapTexture_) SDL_DestroyTexture(mapTexture_);
  if (sideTexture_) SDL_DestroyTexture(sideTexture_);
  if (statusTexture_) SDL_DestroyTexture(statusTexture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  mapTexture_ = sideTexture_ = statusTexture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (log_) std::fclose(log_);
  log_ = nullptr;
}

void ExplorerWindow::open() {
  const int width = options_.size.width + sideWidth_;
  const int height = std::max(options_.size.height, sideHeight_) + statusHeight_;
  // Hidden until its renderer is made, so that only the window that stays is ever seen.
  window_ = SDL_CreateWindow(exploreTitle(history_.current()).c_str(), SDL_WINDOWPOS_CENTERED,
                             SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_HIDDEN);
  if (!window_) throw std::runtime_error(std::string("the window: ") + SDL_GetError());
  // SDL's own renderer: the picture goes to the window one to one, pixel for pixel.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) throw std::runtime_error(std::string("the renderer: ") + SDL_GetError());
  const auto texture = [&](int w, int h) {
    SDL_Texture* made =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!made) throw std::runtime_error(std::string("a texture: ") + SDL_GetError());
    return made;
  };
  mapTexture_ = texture(options_.size.width, options_.size.height);
  sideTexture_ = texture(sideWidth_, sideHeight_);
  statusTexture_ = texture(statusLines_.width(), statusHeight_);
  // The renderer's first picture costs many times a later one (PLplot loads its fonts):
  // made here, the first view's first picture comes without it.
  lab::renderFigurePixels(lab::Figure{}, options_.size);
  upload(mapTexture_,
         std::vector<std::uint32_t>(
             static_cast<std::size_t>(options_.size.width) * options_.size.height, 0xFFFFFF),
         options_.size.width);
  drawSide();
  SDL_ShowWindow(window_);
}

void ExplorerWindow::note(const std::string& line) {
  if (!log_) return;
  std::fprintf(log_, "%s\n", line.c_str());
  std::fflush(log_);
}

void ExplorerWindow::upload(SDL_Texture* texture, const std::vector<std::uint32_t>& pixels,
                            int width) {
  SDL_UpdateTexture(texture, nullptr, pixels.data(), width * 4);
  dirty_ = true;
}

void ExplorerWindow::refresh() {
  const lab::ExploreProgress progress = session_.progress();
  const Clock::time_point now = Clock::now();
  const bool changed = progress.generation != drawnGeneration_ ||
                       progress.pointsDone != drawnPoints_ || progress.finished() != drawnFinished_;
  // A view's first picture comes as soon as it can; the later ones when it is time.
  const bool firstOfView = progress.generation != drawnGeneration_;
  if (!changed || (!firstOfView && now < nextDrawing_)) return;
  session_.snapshotInto(snapshot_);
  const lab::ExploreSnapshot& snapshot = snapshot_;
  if (snapshot.progress.generation != generation_) return;  // an older view still ending
  if (!snapshot.progress.failure.empty() && message_ != snapshot.progress.failure) {
    message_ = snapshot.progress.failure;
    drawStatus();
  }
  const std::string status = exploreStatus(snapshot.progress);
  if (snapshot.results.empty()) {
    // Before the first pass: only the status line.
    if (status != status_) {
      status_ = status;
      drawStatus();
    }
    return;
  }
  drawMap(snapshot);
  drawnGeneration_ = snapshot.progress.generation;
  drawnPoints_ = snapshot.progress.pointsDone;
  drawnFinished_ = snapshot.progress.finished();
  status_ = status;
  drawStatus();
  present();
  // The drawing's own time bounds how often it comes, so that it takes a small share of
  // a core however large the map and however slow the snapshot.
  nextDrawing_ =
      now + std::max<Clock::duration>(kDrawingInterval, (Clock::now() - now) * kDrawingShare);
  note("view " + std::to_string(snapshot.progress.generation) + " drawn " +
       std::to_string(snapshot.progress.pointsDone) + " / " +
       std::to_string(snapshot.progress.points) + (drawnFinished_ ? " finished" : ""));
}

void ExplorerWindow::drawMap(const lab::ExploreSnapshot& snapshot) {
  lab::SweepPictureChoice choice;
  choice.size = options_.size;
  choice.measure = measureOf(snapshot.view.settings.measures);
  lab::SweepPicture picture("explore.png", snapshot.view.settings, choice);
  picture.add(0, snapshot.results);
  lab::RenderedPixels pixels = lab::renderFigurePixels(picture.figure(), options_.size);
  if (!pixels.error.empty()) {
    message_ = "the map cannot be drawn: " + pixels.error;
    return;
  }
  if (pointCell_) {
    // The chosen point, a small cross in the map's ink.
    const int x = pixelOf(frame_.left, frame_.width, frame_.columns, pointCell_->column);
    const int y =
        pixelOf(frame_.top, frame_.height, frame_.rows, frame_.rows - 1 - pointCell_->row);
    for (int d = -4; d <= 4; ++d) {
      for (const auto& [px, py] : {std::pair{x + d, y}, std::pair{x, y + d}}) {
        if (px >= 0 && px < pixels.width && py >= 0 && py < pixels.height) {
          pixels.rgb[static_cast<std::size_t>(py) * pixels.width + px] = d == 0 ? 0xFFFFFF : 0;
        }
      }
    }
  }
  upload(mapTexture_, pixels.rgb, pixels.width);
}

void ExplorerWindow::drawStatus() {
  statusLines_.clear();
  statusLines_.text(4, 4, status_, kStatusText, fonts_.font16);
  int y = 4 + kLineHeight;
  statusLines_.text(4, y, exploreSettings(history_.current()), kStatusText, fonts_.font8);
  statusLines_.text(4, y += kSmallLineHeight, message_, kMessageText, fonts_.font8);
  for (const std::string& line : exploreHelp()) {
    statusLines_.text(4, y += kSmallLineHeight, line, kHelpText, fonts_.font8);
  }
  upload(statusTexture_, statusLines_.pixels(), statusLines_.width());
}

void ExplorerWindow::drawSide() {
  side_.clear();
  if (point_) {
    AnalysisPanel panel;
    const std::vector<PassReport> reports = reportsOf(*point_);
    if (!reports.empty()) {
      panel.restarted(reports.front());
      for (std::size_t i = 1; i < reports.size(); ++i) panel.passCompleted(reports[i]);
    }
    PanelRaster raster(fonts_);
    raster.update(panel, PanelColours{});
    side_.paste(0, 0, PanelLayout::kWidth, PanelLayout::kHeight, raster.pixels());
    int y = PanelLayout::kHeight + 4;
    for (const std::string& line : pointLines(*point_)) {
      side_.text(4, y, line, kStatusText, fonts_.font8);
      y += kPointLineHeight;
    }
  } else {
    side_.text(4, 4, "click a point of the map", kHelpText, fonts_.font8);
    side_.text(4, 14, "to see its run", kHelpText, fonts_.font8);
  }
  upload(sideTexture_, side_.pixels(), sideWidth_);
}

void ExplorerWindow::present() {
  if (!dirty_) return;
  dirty_ = false;
  SDL_SetRenderDrawColor(renderer_, 0x20, 0x20, 0x20, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect map{0, 0, options_.size.width, options_.size.height};
  SDL_RenderCopy(renderer_, mapTexture_, nullptr, &map);
  const SDL_Rect side{options_.size.width, 0, sideWidth_, sideHeight_};
  SDL_RenderCopy(renderer_, sideTexture_, nullptr, &side);
  const SDL_Rect status{0, std::max(options_.size.height, sideHeight_), statusLines_.width(),
                        statusHeight_};
  SDL_RenderCopy(renderer_, statusTexture_, nullptr, &status);
  if (dragging_) {
    // The rubber band: white over a black outline, seen on every colour of the map.
    const SDL_Rect band{std::min(dragX_, mouseX_), std::min(dragY_, mouseY_),
                        std::abs(mouseX_ - dragX_) + 1, std::abs(mouseY_ - dragY_) + 1};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    const SDL_Rect outer{band.x - 1, band.y - 1, band.w + 2, band.h + 2};
    SDL_RenderDrawRect(renderer_, &outer);
    SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
    SDL_RenderDrawRect(renderer_, &band);
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace pendula

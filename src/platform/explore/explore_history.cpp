// The explorer's history and the views its zooms make.
#include "platform/explore/explore_history.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "lab/sweep/run/sweep_values.h"
#include "lab/sweep/sweep_job.h"

namespace pendula {

bool ViewHistory::back() {
  if (views_.size() <= 1) return false;
  views_.pop_back();
  return true;
}

lab::ExploreView viewOfCells(const lab::ExploreView& view, MapCell a, MapCell b) {
  if (a.column == b.column || a.row == b.row) {
    throw lab::SweepUsageError("zoom: drag a rectangle at least two points wide and tall");
  }
  const lab::GridAxis& across = view.settings.grid.axes[0];
  const lab::GridAxis& up = view.settings.grid.axes[1];
  const std::int64_t left = std::min(a.column, b.column), right = std::max(a.column, b.column);
  const std::int64_t bottom = std::min(a.row, b.row), top = std::max(a.row, b.row);
  return lab::zoomedView(view, valueAt(across, left), valueAt(across, right), valueAt(up, bottom),
                         valueAt(up, top));
}

namespace {

bool accepted(const lab::GridAxis& axis, double value) {
  return axis.model == lab::LabModel::Ode
             ? lab::odeAccepts(axis.value, value)
             : lab::infoOf(axis.value).accepts(static_cast<float>(value));
}

// `candidate`, or where the value's range ends between it and `inside` (a value taken):
// a round end (0, 1, 5, 10 or -10) when one lies there, else the last value taken.
double withinRange(const lab::GridAxis& axis, double candidate, double inside) {
  if (accepted(axis, candidate)) return candidate;
  double best = inside;
  for (const double end : {0.0, 1.0, 5.0, 10.0, -10.0}) {
    const bool between = (end - inside) * (end - candidate) <= 0;
    if (between && accepted(axis, end) &&
        std::fabs(end - candidate) < std::fabs(best - candidate)) {
      best = end;
    }
  }
  if (best != inside) return best;
  double out = candidate;
  for (int i = 0; i < 80; ++i) {
    const double middle = (best + out) / 2;
    (accepted(axis, middle) ? best : out) = middle;
  }
  return best;
}

}  // namespace

lab::ExploreView viewScaledAbout(const lab::ExploreView& view, MapCell at, double factor) {
  const lab::GridAxis& across = view.settings.grid.axes[0];
  const lab::GridAxis& up = view.settings.grid.axes[1];
  const auto scaled = [&](const lab::GridAxis& axis, std::int64_t index) {
    const double low = valueAt(axis, 0), high = valueAt(axis, axis.count - 1);
    const double fixed = valueAt(axis, index);
    // Zooming out stops at the ends of the value's range.
    return std::pair{withinRange(axis, fixed - (fixed - low) * factor, low),
                     withinRange(axis, fixed + (high - fixed) * factor, high)};
  };
  const auto [fromX, toX] = scaled(across, at.column);
  const auto [fromY, toY] = scaled(up, at.row);
  return lab::zoomedView(view, fromX, toX, fromY, toY);
}

std::int64_t halvedSteps(std::int64_t steps, std::int64_t least) {
  return std::max(least, steps / 2);
}

std::int64_t doubledSteps(std::int64_t steps) {
  if (steps == 0) return 1000;
  return std::min(lab::kMaxSteps, steps * 2);
}

std::int64_t gridIndexOf(const lab::GridAxis& axis, std::int64_t index) {
  const bool rising = axis.at(axis.count - 1) >= axis.at(0);
  return rising ? index : axis.count - 1 - index;
}

}  // namespace pendula

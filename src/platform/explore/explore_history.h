// The views the user has gone through, and the views the gestures and keys lead to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lab/explore/explore_view.h"
#include "platform/explore/explore_map_frame.h"

namespace pendula {

// The first view and every view shown after it, for Backspace and Home.
class ViewHistory {
 public:
  explicit ViewHistory(lab::ExploreView first) : views_{std::move(first)} {}
  const lab::ExploreView& current() const { return views_.back(); }
  void go(lab::ExploreView view) { views_.push_back(std::move(view)); }
  // Back to the view before; false at the first view, which stays.
  bool back();
  // The first view again, the ones after it forgotten.
  void home() { views_.resize(1); }
  std::size_t depth() const { return views_.size(); }

 private:
  std::vector<lab::ExploreView> views_;
};

// The view of the rectangle between two cells of `view`'s map, corners included: the
// values of those cells become the new ranges. Throws lab::SweepUsageError when the
// rectangle is not at least two cells wide and tall.
lab::ExploreView viewOfCells(const lab::ExploreView& view, MapCell a, MapCell b);

// The view `factor` times as wide and tall (below 1 zooms in) about cell `at`, whose
// values stay where they are; a range that would leave the values a parameter takes ends
// where they end. Throws lab::SweepUsageError for a view that cannot be made.
lab::ExploreView viewScaledAbout(const lab::ExploreView& view, MapCell at, double factor);

// Halved and doubled step counts: a transient of 0 doubles to 1000 steps; the measured
// steps stay from 1 to 2^31 - 1.
std::int64_t halvedSteps(std::int64_t steps, std::int64_t least);
std::int64_t doubledSteps(std::int64_t steps);

// The grid index along `axis` of the map's column or row `index` (from the lowest value).
std::int64_t gridIndexOf(const lab::GridAxis& axis, std::int64_t index);

}  // namespace pendula

// One cell of a view run on its own for the window to show: its measured values as the
// map has them, its section points and the states of its measured steps for drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lab/explore/explore_view.h"
#include "lab/measures/point_measures.h"

namespace pendula::lab {

// A state for drawing: the time, the angles wrapped to (-pi, pi], the velocities.
struct ExploreState {
  double time = 0;
  double rightAngle = 0;
  double rightVelocity = 0;
  double leftAngle = 0;
  double leftVelocity = 0;
};

inline constexpr std::size_t kExplorePointStates = 20000;

struct ExplorePoint {
  std::int64_t cell = 0;
  SweepInputs inputs;  // every value of the run, the varied ones the cell's
  PointResult result;  // the cell's result, the same bits as the map's
  // The section points of the measured steps at the view's section phase.
  std::vector<SectionRow> sections;
  // The states after the last measured steps (at most the count asked for), in order; the
  // run's states up to its overflow when it overflowed.
  std::vector<ExploreState> trajectory;
};

// The cell at `column` (across, the first value) and `row` (up, the second) of the view.
inline std::int64_t exploreCell(const ExploreView& view, std::int64_t column, std::int64_t row) {
  return column * view.settings.grid.axes[1].count + row;
}

// Runs cell `cell` of the view (0 <= cell < the view's points; else std::out_of_range),
// keeping up to `states` states of its measured steps.
ExplorePoint runExplorePoint(const ExploreView& view, std::int64_t cell,
                             std::size_t states = kExplorePointStates);

}  // namespace pendula::lab

// A point of the map as the analysis panel shows a run: its phase portrait and section
// from the point's own run, then its measured values and its parameters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lab/explore/explore_point.h"
#include "platform/panel/analysis_panel.h"

namespace pendula {

// The panel's reports of the point's run: the first state as the restart, then a pass
// a state, the angles unwrapped again as the run turned them. Empty when the run kept no
// state.
std::vector<PassReport> reportsOf(const lab::ExplorePoint& point);

// The lines beside the portrait: the measured values, then every value of the run.
std::vector<std::string> pointLines(const lab::ExplorePoint& point);

}  // namespace pendula

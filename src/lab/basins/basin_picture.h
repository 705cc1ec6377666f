// The map of the basins: a cell per grid point in its attractor's colour, grey where no
// period was found, black where the run overflowed, with a key naming each attractor.
#pragma once

#include <vector>

#include "lab/basins/attractor_catalogue.h"
#include "lab/figure/plot_figure.h"
#include "lab/sweep/run/sweep_runner.h"

namespace pendula::lab {

Figure basinFigure(const SweepSettings& settings, const AttractorCatalogue& catalogue,
                   const std::vector<int>& map);

}  // namespace pendula::lab

// One view of the explorer: the settings of a two-value sweep whose grid is the map's
// cells, and the views a zoom makes of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lab/sweep/run/sweep_runner.h"
#include "lab/sweep/sweep_job.h"

namespace pendula::lab {

struct ExploreView {
  // A two-axis grid of evenly stepped values (FROM:TO:COUNT), the measure, the model,
  // the fixed values, ignore and store, threads: what `pendula sweep` would run.
  SweepSettings settings;
  // The same view as sweep's option texts (--vary NAME=FROM:TO:COUNT twice, the fixed
  // values, --measure, --ignore, --store, --model): `pendula sweep` with these and -o,
  // --plot, --record writes the files the explorer saves for this view.
  SweepOptions options;
};

// The first view: `options` as the explore command reads them (two --vary NAME=FROM:TO
// without a count), the grid `columns` x `rows` cells. Throws SweepUsageError with the
// one line to show (three or one --vary, a count given, a measure the map cannot show).
// No --measure is lyapunov. The model is options.model as given: the command sets ode,
// the lab's default, before reading the line, as sweep's does. The view's options name no
// file (the files are named on save) and no --follow or --checkpoint (refused).
ExploreView firstView(const SweepOptions& options, std::int64_t columns, std::int64_t rows);

// The view of the rectangle from (fromX, fromY) to (toX, toY) in the values of the first
// (across) and the second (up) axis, same cells, measure and steps. Throws
// SweepUsageError when the rectangle is empty or leaves a value's range.
ExploreView zoomedView(const ExploreView& view, double fromX, double toX, double fromY, double toY);

// The same ranges with another measure ("lyapunov", "period" or "range") or other
// transient and measured steps.
ExploreView withMeasure(const ExploreView& view, const std::string& measure);
ExploreView withSteps(const ExploreView& view, std::int64_t ignore, std::int64_t store);

}  // namespace pendula::lab

// The files of a finished view: written from its computed results by the sweep's own
// writers, so that they equal those of `pendula sweep` with the view's options.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "lab/explore/explore_session.h"
#include "lab/explore/explore_view.h"

namespace pendula::lab {

// The view's options with the files of `targets`: -o the table, --plot the picture,
// --size and --record; and the command line of the `pendula sweep` that writes them.
SweepOptions sweepOptionsSaving(const ExploreView& view, const ExploreSaveTargets& targets);

// `pendula sweep` with `options` as its arguments, as the sweep's record keeps them.
std::vector<std::string> sweepCommandLine(const SweepOptions& options);

// Writes the files of `targets` from `results` (every cell of the view, in grid order).
// A picture alone is drawn by itself; a table (with the picture and the record beside it)
// goes through the sweep's job. A record needs the table it proves. Returns the sweep's
// status (0, 1 a file failed, 2 usage) with one line to `errors` on failure.
int saveExploreFiles(const ExploreView& view, std::span<const PointResult> results,
                     const ExploreSaveTargets& targets, std::ostream& errors);

}  // namespace pendula::lab

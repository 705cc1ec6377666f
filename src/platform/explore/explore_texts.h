// The explorer's words: the window's title with the view's ranges, the status line of
// the computation, the keys' help line and the names S saves under.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "lab/explore/explore_session.h"

namespace pendula {

// "Pendula explore: drive-amplitude 0 to 1.5, drive-frequency 0.3 to 1.5": the values of
// the map's first and last column and row, to 7 significant digits.
std::string exploreTitle(const lab::ExploreView& view);

// "412 / 259200 points, 81.3 k points/s, 0:03 left" as the sweep's progress line says it,
// ", done" once the view is finished.
std::string exploreStatus(const lab::ExploreProgress& progress);

// "lyapunov, transient 0 steps, measured 2000 steps".
std::string exploreSettings(const lab::ExploreView& view);

// The mouse's and the keys' help, in two lines.
std::vector<std::string> exploreHelp();

// explore-N.png, explore-N.csv and explore-N.json in `directory` for the smallest N >= 1
// for which none of the three exists, so that a save never replaces a file.
struct SaveNames {
  std::string picture, table, record;
};
SaveNames freeSaveNames(const std::filesystem::path& directory);

}  // namespace pendula

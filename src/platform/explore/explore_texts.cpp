// The explorer's title, status and help lines, and its save names.
#include "platform/explore/explore_texts.h"

#include <system_error>

#include "lab/base/shortest_text.h"
#include "lab/sweep/run/sweep_values.h"
#include "lab/sweep/sweep_progress.h"
#include "platform/explore/explore_map_frame.h"

namespace pendula {

namespace {

std::string rangeText(const lab::GridAxis& axis) {
  return std::string(lab::infoOf(axis.value).option) + " " + lab::roundedText(valueAt(axis, 0), 7) +
         " to " + lab::roundedText(valueAt(axis, axis.count - 1), 7);
}

std::string measureOf(const lab::SweepMeasures& measures) {
  if (measures.lyapunov) return "lyapunov";
  if (measures.period) return "period";
  return "range";
}

}  // namespace

std::string exploreTitle(const lab::ExploreView& view) {
  const auto& axes = view.settings.grid.axes;
  return "Pendula explore: " + rangeText(axes[0]) + ", " + rangeText(axes[1]);
}

std::string exploreStatus(const lab::ExploreProgress& progress) {
  // The sweep's progress line, its rate in points a second: the elapsed time is the one
  // that gives the session's rate.
  const double elapsed = progress.pointsPerSecond > 0
                             ? static_cast<double>(progress.pointsDone) / progress.pointsPerSecond
                             : 0;
  std::string text =
      lab::sweepProgressText(progress.pointsDone, progress.points, 0, 0, elapsed).substr(7);
  if (progress.finished()) text = text.substr(0, text.rfind(", ")) + ", done";
  return text;
}

std::string exploreSettings(const lab::ExploreView& view) {
  return measureOf(view.settings.measures) + ", transient " + std::to_string(view.settings.ignore) +
         " steps, measured " + std::to_string(view.settings.store) + " steps";
}

std::vector<std::string> exploreHelp() {
  return {"drag: zoom in  wheel: zoom  Backspace: back  Home: first view  click: a point",
          "L P R: measure  [ ]: transient  - +: measured steps  S: save  Esc: quit"};
}

SaveNames freeSaveNames(const std::filesystem::path& directory) {
  for (int n = 1;; ++n) {
    const std::string stem = "explore-" + std::to_string(n);
    SaveNames names{(directory / (stem + ".png")).string(), (directory / (stem + ".csv")).string(),
                    (directory / (stem + ".json")).string()};
    std::error_code error;
    if (!std::filesystem::exists(names.picture, error) &&
        !std::filesystem::exists(names.table, error) &&
        !std::filesystem::exists(names.record, error)) {
      return names;
    }
  }
}

}  // namespace pendula

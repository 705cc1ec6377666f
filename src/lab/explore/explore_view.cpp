// The explorer's views as two-value sweeps: the option texts a sweep would take, read by
// sweep's own checks so that a view refused here is refused with sweep's words.
#include "lab/explore/explore_view.h"

#include <algorithm>
#include <cmath>

namespace pendula::lab {

namespace {

// The placeholder output the sweep's checks want; the view's files are named on save.
constexpr const char* kCheckedOutput = "explore.csv";

// The measures a map shows, one at a time.
bool mapMeasure(const std::string& name) {
  return name == "lyapunov" || name == "period" || name == "range";
}

// The view's settings from its options, by the sweep's own reading.
ExploreView viewOf(SweepOptions options) {
  ExploreView view;
  SweepOptions checked = options;
  checked.output = kCheckedOutput;
  view.settings = sweepSettingsFrom(checked);
  view.options = std::move(options);
  return view;
}

// NAME=FROM:TO as the explore command takes --vary, with `count` cells.
std::string countedVary(const std::string& text, std::int64_t count) {
  const auto refuse = [&](const std::string& why) {
    throw SweepUsageError("--vary " + quotedText(text) + ": " + why);
  };
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) refuse("expected NAME=FROM:TO");
  const std::string range = text.substr(equals + 1);
  const std::size_t colon = range.find(':');
  if (colon == std::string::npos || range.find(',') != std::string::npos) {
    refuse("expected NAME=FROM:TO, the map's range of the value");
  }
  if (range.find(':', colon + 1) != std::string::npos) {
    refuse("give NAME=FROM:TO without a count: the map has a point for every cell");
  }
  return text + ":" + std::to_string(count);
}

// The measure of a map: the one given, lyapunov when none is.
std::string mapMeasureOf(const std::vector<std::string>& measures) {
  std::vector<std::string> each;
  for (const std::string& text : measures) {
    std::size_t start = 0;
    for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos;
         start = comma + 1) {
      each.push_back(text.substr(start, comma - start));
    }
    each.push_back(text.substr(start));
  }
  if (each.empty()) return "lyapunov";
  if (each.size() > 1) {
    throw SweepUsageError(
        "--measure: the map shows one measure at a time: lyapunov, period or "
        "range");
  }
  if (!mapMeasure(each.front())) {
    throw SweepUsageError("--measure: the map shows lyapunov, period or range, not " +
                          quotedText(each.front()));
  }
  return each.front();
}

// NAME=FROM:TO:COUNT of `axis` over [low, high], in the direction the axis runs.
std::string varyOver(const GridAxis& axis, double low, double high) {
  const bool rising = axis.from <= axis.to;
  const double from = rising ? low : high;
  const double to = rising ? high : low;
  const std::string text = axis.text;
  const std::string name = text.substr(0, text.find('='));
  return name + "=" + valueText(axis.model, from) + ":" + valueText(axis.model, to) + ":" +
         std::to_string(axis.count);
}

}  // namespace

ExploreView firstView(const SweepOptions& options, std::int64_t columns, std::int64_t rows) {
  if (options.vary.size() != 2) {
    throw SweepUsageError("--vary is given twice: the value across the map and the value up it");
  }
  if (columns < 2 || rows < 2) {
    throw SweepUsageError("the map needs at least 2 x 2 cells, not " + std::to_string(columns) +
                          " x " + std::to_string(rows));
  }
  if (options.follow) {
    throw SweepUsageError("--follow chains the points of a sweep; the map's cells run alone");
  }
  if (options.checkpoint) {
    throw SweepUsageError("--checkpoint resumes a sweep; the map keeps its views itself");
  }
  SweepOptions viewOptions = options;
  viewOptions.vary = {countedVary(options.vary[0], columns), countedVary(options.vary[1], rows)};
  viewOptions.measures = {mapMeasureOf(options.measures)};
  // The files are named when the view is saved.
  viewOptions.output.clear();
  viewOptions.plot.reset();
  viewOptions.size.reset();
  viewOptions.record.reset();
  viewOptions.commandLine.clear();
  viewOptions.afterRound = nullptr;
  return viewOf(std::move(viewOptions));
}

ExploreView zoomedView(const ExploreView& view, double fromX, double toX, double fromY,
                       double toY) {
  const auto finite = [](double v) { return std::isfinite(v); };
  if (!finite(fromX) || !finite(toX) || !finite(fromY) || !finite(toY)) {
    throw SweepUsageError("the zoom's rectangle needs finite corners");
  }
  if (fromX == toX || fromY == toY) {
    throw SweepUsageError("the zoom's rectangle is empty: drag across a width and a height");
  }
  const std::vector<GridAxis>& axes = view.settings.grid.axes;
  SweepOptions options = view.options;
  options.vary = {varyOver(axes[0], std::min(fromX, toX), std::max(fromX, toX)),
                  varyOver(axes[1], std::min(fromY, toY), std::max(fromY, toY))};
  return viewOf(std::move(options));
}

ExploreView withMeasure(const ExploreView& view, const std::string& measure) {
  SweepOptions options = view.options;
  options.measures = {mapMeasureOf({measure})};
  return viewOf(std::move(options));
}

ExploreView withSteps(const ExploreView& view, std::int64_t ignore, std::int64_t store) {
  SweepOptions options = view.options;
  options.ignore = std::to_string(ignore);
  options.store = std::to_string(store);
  options.sections.reset();
  return viewOf(std::move(options));
}

}  // namespace pendula::lab

#include "lab/basins/basin_picture.h"

#include <algorithm>
#include <string>

#include "lab/base/shortest_text.h"

namespace pendula::lab {

namespace {

// The attractors' colours in the order they were found; past the last the colours come
// round again (the key names each attractor with its colour).
const Rgb kColours[] = {{0, 114, 178},   {213, 94, 0},   {0, 158, 115},  {230, 159, 0},
                        {204, 121, 167}, {86, 180, 233}, {240, 228, 66}, {120, 60, 20},
                        {90, 90, 200},   {160, 200, 80}};
constexpr int kColourCount = sizeof kColours / sizeof kColours[0];
const Rgb kGrey{190, 190, 190};
const Rgb kBlack{0, 0, 0};

// A cell map holds palette indexes of one byte: 0 grey, 1 black, then the attractors'
// colours.
std::uint8_t indexOf(int attractor) {
  if (attractor == kNoPeriod) return 0;
  if (attractor == kOverflow) return 1;
  return static_cast<std::uint8_t>(2 + (attractor - 1) % kColourCount);
}

}  // namespace

Figure basinFigure(const SweepSettings& settings, const AttractorCatalogue& catalogue,
                   const std::vector<int>& map) {
  const GridAxis& across = settings.grid.axes[0];
  const GridAxis& up = settings.grid.axes[1];
  Panel panel;
  panel.xLabel = infoOf(across.value).option;
  panel.yLabel = infoOf(up.value).option;
  CellMap cells;
  cells.columns = across.count;
  cells.rows = up.count;
  // Each cell centred on its grid value.
  const double dx = across.count > 1 ? (across.to - across.from) / (across.count - 1) : 1;
  const double dy = up.count > 1 ? (up.to - up.from) / (up.count - 1) : 1;
  cells.x = {std::min(across.from, across.to) - std::abs(dx) / 2,
             std::max(across.from, across.to) + std::abs(dx) / 2};
  cells.y = {std::min(up.from, up.to) - std::abs(dy) / 2,
             std::max(up.from, up.to) + std::abs(dy) / 2};
  cells.palette = {kGrey, kBlack};
  cells.palette.insert(cells.palette.end(), std::begin(kColours), std::end(kColours));
  cells.index.resize(static_cast<std::size_t>(cells.columns * cells.rows));
  // The grid's last value varies fastest: point i is (across i / rows, up i % rows).
  for (std::int64_t i = 0; i < settings.grid.points(); ++i) {
    std::int64_t column = i / up.count, row = i % up.count;
    if (across.to < across.from) column = across.count - 1 - column;
    if (up.to < up.from) row = up.count - 1 - row;
    cells.index[static_cast<std::size_t>(row * cells.columns + column)] =
        indexOf(map[static_cast<std::size_t>(i)]);
  }
  panel.xRange = cells.x;
  panel.yRange = cells.y;
  panel.cells = std::move(cells);
  ColourBar key;
  key.label = "attractor";
  for (std::size_t i = 0; i < catalogue.attractors().size() && i < 24; ++i) {
    const Attractor& a = catalogue.attractors()[i];
    key.swatches.push_back({kColours[i % kColourCount],
                            std::to_string(i + 1) + ": period " + std::to_string(a.period) +
                                ", right angle " + roundedText(a.cycle.front().rightAngle, 3)});
  }
  if (catalogue.noPeriod() > 0) key.swatches.push_back({kGrey, "no period"});
  if (catalogue.overflowed() > 0) key.swatches.push_back({kBlack, "overflow"});
  panel.colourBar = std::move(key);
  Figure figure;
  figure.title = "basins of attraction";
  figure.subtitle = std::string(settings.model == LabModel::Ode ? "ode model" : "program model") +
                    ", " + std::to_string(catalogue.attractors().size()) + " attractors";
  figure.panels.push_back(std::move(panel));
  return figure;
}

}  // namespace pendula::lab

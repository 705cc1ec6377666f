// Where the explorer's map lies in its picture, and which grid cell a pixel shows. The
// map of a two-value sweep takes the plot area beside the colour bar; the explorer's
// grid has one cell per pixel of it, so that a finished view is the sweep's picture of
// that grid.
#pragma once

#include <cstdint>
#include <optional>

#include "lab/figure/plot_figure.h"
#include "lab/sweep/run/sweep_grid.h"

namespace pendula {

struct MapFrame {
  double left = 0, top = 0, width = 0, height = 0;  // in the picture's pixels
  std::int64_t columns = 0, rows = 0;               // the grid: a cell a pixel
};

// The map's frame in a picture of `size`.
MapFrame mapFrameOf(lab::PictureSize size);

// A cell of the map: its column from the left, its row from the bottom.
struct MapCell {
  std::int64_t column = 0, row = 0;
};

// The cell under pixel (x, y) of the picture; nothing outside the map.
std::optional<MapCell> cellAt(const MapFrame& frame, int x, int y);

// The cell under (x, y), the nearest cell of the map for a pixel outside it (a drag
// that ends beyond the map's edge reaches the edge).
MapCell nearestCell(const MapFrame& frame, int x, int y);

// The value that `axis` takes at the map's column or row `index`, counted from the
// lowest value shown (from the left, from the bottom).
double valueAt(const lab::GridAxis& axis, std::int64_t index);

// The pixel column (x) or row (y) of the picture whose centre shows cell `index` of a
// map axis of `count` cells starting at `start` over `extent` pixels.
int pixelOf(double start, double extent, std::int64_t count, std::int64_t index);

}  // namespace pendula

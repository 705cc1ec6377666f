// The map's place in the explorer's picture, as the renderer lays out a map with its
// colour bar.
#include "platform/explore/explore_map_frame.h"

#include <algorithm>
#include <cmath>

#include "lab/figure/plot_render.h"

namespace pendula {

MapFrame mapFrameOf(lab::PictureSize size) {
  lab::Panel panel;
  panel.colourBar = lab::ColourBar{};
  panel.xRange = lab::AxisRange{0, 1};
  panel.yRange = lab::AxisRange{0, 1};
  const lab::RasterFrame layer = lab::layerFrameOf(panel, 0, 1, lab::PictureFormat::Png, size);
  return {layer.left, layer.top, layer.width, layer.height, layer.columns, layer.rows};
}

namespace {

// The cell of a map axis under pixel coordinate `at`, unclamped.
std::int64_t cellIndex(double start, double extent, std::int64_t count, int at) {
  return static_cast<std::int64_t>(std::floor((at + 0.5 - start) / extent * count));
}

}  // namespace

std::optional<MapCell> cellAt(const MapFrame& frame, int x, int y) {
  const std::int64_t column = cellIndex(frame.left, frame.width, frame.columns, x);
  const std::int64_t fromTop = cellIndex(frame.top, frame.height, frame.rows, y);
  if (column < 0 || column >= frame.columns || fromTop < 0 || fromTop >= frame.rows) {
    return std::nullopt;
  }
  return MapCell{column, frame.rows - 1 - fromTop};
}

MapCell nearestCell(const MapFrame& frame, int x, int y) {
  const std::int64_t column = std::clamp<std::int64_t>(
      cellIndex(frame.left, frame.width, frame.columns, x), 0, frame.columns - 1);
  const std::int64_t fromTop = std::clamp<std::int64_t>(
      cellIndex(frame.top, frame.height, frame.rows, y), 0, frame.rows - 1);
  return {column, frame.rows - 1 - fromTop};
}

double valueAt(const lab::GridAxis& axis, std::int64_t index) {
  // The map puts the lowest value at the left (bottom) whichever way the axis runs.
  const bool rising = axis.at(axis.count - 1) >= axis.at(0);
  return axis.at(rising ? index : axis.count - 1 - index);
}

int pixelOf(double start, double extent, std::int64_t count, std::int64_t index) {
  return static_cast<int>(
      std::floor(start + (static_cast<double>(index) + 0.5) * extent / static_cast<double>(count)));
}

}  // namespace pendula

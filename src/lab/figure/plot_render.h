// Drawing a Figure with PLplot: PNG and PDF through its cairo driver on a surface of
// our own, SVG through its SVG driver (which keeps every label as text). Point sets go
// into a raster layer beneath the axes; long lines are reduced per pixel column.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lab/figure/plot_figure.h"
#include "lab/figure/plot_raster.h"

namespace pendula::lab {

// Where a panel's plot area lies in the picture (its units, from the top-left corner)
// and the world ranges of its axes.
struct PlotArea {
  double left, top, width, height;
};
struct PanelFrame {
  PlotArea area;
  AxisRange x, y;
};

struct RenderResult {
  std::string bytes;               // the whole file
  std::string error;               // empty on success
  std::vector<PanelFrame> panels;  // one per panel, in order
};

// Renders `figure` into the bytes of a file in `format` of `size`.
RenderResult renderFigure(const Figure& figure, PictureFormat format, PictureSize size);

// A PNG's picture as its pixels, before the encoding: 0xRRGGBB, row by row from the top,
// the same values the file's rows hold.
struct RenderedPixels {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  std::string error;  // empty on success
  std::vector<PanelFrame> panels;
};
RenderedPixels renderFigurePixels(const Figure& figure, PictureSize size);

// The plot area of panel `index` of `count` in a picture of `size`.
PlotArea plotAreaOf(int index, int count, bool withLegend, PictureSize size);

// The raster layer of panel `index` of `count` in a picture of `format` and `size`:
// where its points lie in the picture and how many pixels the layer has. PointCounts
// for a shaded series of the panel are counted over this frame.
RasterFrame layerFrameOf(const Panel& panel, int index, int count, PictureFormat format,
                         PictureSize size);

// The red, green and blue of a data colour.
Rgb rgbOf(DataColour colour);

}  // namespace pendula::lab

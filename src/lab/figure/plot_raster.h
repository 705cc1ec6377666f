// The raster layer of a picture: points and phase paths drawn as antialiased coverage
// into an image, and maps of cells, so that millions of them cost little and make a
// file of bounded size.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "lab/figure/plot_figure.h"

namespace pendula::lab {

// Where the layer goes on the page, and how world values map onto its pixels.
struct RasterFrame {
  double left, top, width, height;  // picture units, from the top-left corner
  int columns, rows;                // layer pixels
  AxisRange x, y;
};

class RasterLayer {
 public:
  explicit RasterLayer(const RasterFrame& frame);
  ~RasterLayer();
  RasterLayer(const RasterLayer&) = delete;
  RasterLayer& operator=(const RasterLayer&) = delete;

  // Draws `series` over what the layer holds: points as small discs (or, with a mark
  // radius, as discs of that radius in a ring of the outline's colour), a joined series
  // as a path two pixels wide (`pixelsPerUnit` scales them all), in the series' colour.
  void draw(const PointSeries& series, double pixelsPerUnit);

  // Paints each pixel whose centre lies in a cell of `cells` in that cell's colour.
  void fill(const CellMap& cells);

  // The layer: premultiplied ARGB, transparent where nothing is drawn.
  cairo_surface_t* surface() const { return surface_; }

 private:
  double px(double x) const;
  double py(double y) const;
  void cover(int x, int y, double coverage);
  void disc(double x, double y, double radius, double strength = 1.0);
  void shadedPoints(const PointSeries& series, double radius);
  void shadePath(const PointSeries& series);
  void segment(double x0, double y0, double x1, double y1, double width);
  void paint(DataColour colour);

  RasterFrame frame_;
  cairo_surface_t* surface_;
  std::vector<std::uint8_t> coverage_;  // of the series being drawn, 0-255 per pixel
};

}  // namespace pendula::lab

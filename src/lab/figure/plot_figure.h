// What a picture shows, apart from how it is drawn: panels with their axes, lines,
// point sets and marks. The kinds build a Figure; the renderer draws it in any format.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pendula::lab {

// The data colours, in the order the kinds use them; a colour-blind-safe palette, and
// black for marks that stand apart from the data.
enum class DataColour { Blue, Vermillion, Green, Orange, Purple, SkyBlue, Black };

class PointCounts;

// The red, green and blue of a colour (0-255 each).
struct Rgb {
  int r, g, b;
};

// A curve through (x[i], y[i]) in order of x. Where two neighbouring values of y differ
// by more than `breakAbove` (a wrapped angle passing ±π) the curve is cut, not joined.
struct LineSeries {
  std::string label;
  DataColour colour = DataColour::Blue;
  std::vector<float> x;
  std::vector<float> y;
  float breakAbove = 0;  // 0: never cut
  bool dashed = false;   // drawn dashed (an unstable branch), else solid
};

// Points (or, with `joined`, a path through them) drawn into a raster layer, so that
// millions of them make a picture of bounded size in every format.
struct PointSeries {
  std::string label;
  DataColour colour = DataColour::Blue;
  std::vector<float> x;
  std::vector<float> y;
  bool joined = false;
  float breakAbove = 0;  // a joined path is cut where neighbouring x differ by more
  // Where several points fall into one pixel it is drawn darker, so that the density of
  // millions of points shows; a joined path is darker where it spends more samples.
  bool shaded = false;
  // A shaded series's points counted per pixel already, in place of x and y: counted
  // for the layer frame its panel has in the picture it is drawn into (layerFrameOf).
  std::shared_ptr<const PointCounts> counts;
  // Points that stand out (a few marked states): each a filled disc of this radius in
  // 1600-pixel-wide picture pixels within a ring of `outline`, drawn over the lines.
  // 0: the small discs of a point set, beneath the lines.
  double markRadius = 0;
  DataColour outline = DataColour::Black;
};

struct AxisRange {
  double min = 0;
  double max = 1;
};

// A rectangle of `columns` x `rows` cells over the world rectangle (x, y), each filled
// with palette[index[row * columns + column]]; column 0 lies at x.min, row 0 at y.min.
// One byte a cell keeps a map of millions of cells small.
struct CellMap {
  std::int64_t columns = 0;
  std::int64_t rows = 0;
  AxisRange x, y;
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> index;
};

// A colour named in a colour bar.
struct Swatch {
  Rgb colour;
  std::string name;
};

// The key of a cell map, right of its panel: a continuous scale (its colours from the
// bottom up, spanning the values of `range`, with a numeric axis), then named swatches
// beneath it, or the swatches alone for categories.
struct ColourBar {
  std::string label;
  std::vector<Rgb> scale;
  AxisRange range;
  std::vector<Swatch> swatches;  // from the top down
};

struct Panel {
  std::string xLabel;
  std::string yLabel;
  bool logY = false;    // y values are log10 of the quantity; ticks read 10^n
  bool xAngle = false;  // a wrapped angle's axis: ticks at multiples of π/2
  bool yAngle = false;
  std::optional<AxisRange> xRange;  // else from the data
  std::optional<AxisRange> yRange;
  std::vector<LineSeries> lines;
  std::vector<PointSeries> points;
  std::vector<double> marks;            // vertical guide lines at these x values
  std::vector<std::string> markLabels;  // one per mark, written at its top ("" for none)
  std::optional<CellMap> cells;         // beneath everything else
  std::optional<ColourBar> colourBar;   // takes the place of the legend
};

// One picture: a title over one panel, or over two panels side by side.
struct Figure {
  std::string title;
  std::string subtitle;  // a second, smaller line under the title ("" for none)
  std::vector<Panel> panels;
};

enum class PictureFormat { Png, Pdf, Svg };

// Width and height in pixels (PNG, SVG) or points (PDF).
struct PictureSize {
  int width = 0;
  int height = 0;
};

// The format named by the file's extension (case-insensitive), if any.
std::optional<PictureFormat> formatOfFileName(const std::string& fileName);

// 1600 x 1000 pixels for PNG and SVG, A5 landscape for PDF.
PictureSize defaultSize(PictureFormat format);

// WIDTHxHEIGHT, each a whole number from 100 to 10000; nothing for another text.
std::optional<PictureSize> pictureSizeNamed(const std::string& text);

}  // namespace pendula::lab

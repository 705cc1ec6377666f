// Renders a Figure with PLplot. One layout and one style for every kind and format:
// white page, black axes with ticks at round values, light grid, data in a
// colour-blind-safe palette. The page is laid out as an A5 sheet whatever its size in
// pixels, so text keeps its proportion to the picture.
#include "lab/figure/plot_render.h"

#include <cairo.h>
#include <plplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "lab/figure/plot_axes.h"
#include "lab/figure/plot_raster.h"
#include "lab/figure/plot_reduce.h"
#include "lab/figure/plot_target.h"

namespace pendula::lab {
namespace {

// Indices of the colour map: page, ink, grid, guide marks, then the data colours.
constexpr int kPage = 0;
constexpr int kInk = 1;
constexpr int kGrid = 2;
constexpr int kGuide = 3;
constexpr int kFirstData = 4;

// Raster layer pixels per picture unit: a PDF is printed, so its layer is finer.
double rasterScale(PictureFormat format) { return format == PictureFormat::Pdf ? 4.0 : 1.0; }

int colourIndex(DataColour colour) { return kFirstData + static_cast<int>(colour); }

// A text as PLplot shows it literally: its escape character doubled, anything that is not
// printable ASCII or well-formed UTF-8 replaced, and at most 200 bytes, beyond which the
// cairo driver drops a text.
std::string literal(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size() && out.size() < 200; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '#') {
      out += "##";
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else if (c >= 0xc2 && c <= 0xef) {
      const std::size_t length = c >= 0xe0 ? 3 : 2;
      bool wellFormed = i + length <= text.size();
      for (std::size_t k = 1; wellFormed && k < length; ++k) {
        wellFormed = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
      }
      if (wellFormed) {
        out += text.substr(i, length);
        i += length - 1;
      } else {
        out += '?';
      }
    } else {
      out += '?';
    }
  }
  return out;
}

// The panels' viewports in normalised page coordinates (y upwards).
struct Viewport {
  double xMin, xMax, yMin, yMax;
};

// A legend beside a single panel holds labels of about 15 characters; longer ones take
// their room from the panel.
Viewport viewportOf(int index, int count, bool withLegend, std::size_t legendCharacters = 0) {
  const double legendRoom =
      0.0125 * static_cast<double>(std::max<std::size_t>(legendCharacters, 15) - 15);
  if (count <= 1) return {0.085, withLegend ? std::max(0.5, 0.76 - legendRoom) : 0.965, 0.13, 0.90};
  const double gap = 0.09;
  const double left = 0.085;
  const double right = 0.975;
  const double width = (right - left - gap) / 2;
  const double start = left + index * (width + gap);
  return {start, start + width, 0.13, 0.90};
}

// A series without a label (marks the title explains) has no entry in the legend.
int labelledSeries(const Panel& panel) {
  int count = 0;
  for (const LineSeries& line : panel.lines) count += line.label.empty() ? 0 : 1;
  for (const PointSeries& points : panel.points) count += points.label.empty() ? 0 : 1;
  return count;
}

bool needsLegend(const Panel& panel) { return labelledSeries(panel) > 1; }

// The characters (UTF-8 code points) of the longest label in the legend.
std::size_t longestLabel(const Panel& panel) {
  std::size_t longest = 0;
  const auto count = [](const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    }));
  };
  for (const LineSeries& line : panel.lines) longest = std::max(longest, count(line.label));
  for (const PointSeries& points : panel.points) longest = std::max(longest, count(points.label));
  return longest;
}

// The data range of a panel, padded so that no curve runs along the frame.
struct Ranges {
  AxisRange x, y;
};

// Pads a range; one narrower than `minimumSpan` grows to it about its centre, so that
// a cluster of points or a constant line shows as what it is.
void widen(AxisRange& range, double padFraction, double minimumSpan) {
  // Far from zero a span must also be wide against the values' own size, or its ends
  // would round to one number.
  minimumSpan = std::max(minimumSpan, 1e-6 * std::max(std::fabs(range.min), std::fabs(range.max)));
  if (range.max - range.min < minimumSpan) {
    const double centre = (range.min + range.max) / 2;
    range = {centre - minimumSpan / 2, centre + minimumSpan / 2};
    return;
  }
  const double pad = (range.max - range.min) * padFraction;
  range.min -= pad;
  range.max += pad;
}

Ranges rangesOf(const Panel& panel) {
  double xMin = std::numeric_limits<double>::infinity(), xMax = -xMin;
  double yMin = xMin, yMax = -xMin;
  auto take = [&](const std::vector<float>& x, const std::vector<float>& y) {
    for (float v : x) {
      xMin = std::min<double>(xMin, v);
      xMax = std::max<double>(xMax, v);
    }
    for (float v : y) {
      yMin = std::min<double>(yMin, v);
      yMax = std::max<double>(yMax, v);
    }
  };
  for (const LineSeries& line : panel.lines) take(line.x, line.y);
  for (const PointSeries& points : panel.points) take(points.x, points.y);
  if (!std::isfinite(xMin)) xMin = xMax = 0;
  if (!std::isfinite(yMin)) yMin = yMax = 0;
  Ranges ranges{{xMin, xMax}, {yMin, yMax}};
  // Phase space: angles and velocities of order one; a spread below that is a cluster.
  const bool onlyLines = panel.points.empty();
  widen(ranges.x, onlyLines ? 0.0 : 0.04, onlyLines ? 1e-6 : 0.5);
  widen(ranges.y, 0.05, onlyLines ? 2.0 : 0.5);
  if (panel.xRange) ranges.x = *panel.xRange;
  if (panel.yRange) ranges.y = *panel.yRange;
  return ranges;
}

void setColours() {
  static const int map[11][3] = {{255, 255, 255}, {0, 0, 0},      {221, 221, 221}, {120, 120, 120},
                                 {0, 114, 178},   {213, 94, 0},   {0, 158, 115},   {230, 159, 0},
                                 {204, 121, 167}, {86, 180, 233}, {0, 0, 0}};
  int r[11], g[11], b[11];
  for (int i = 0; i < 11; ++i) {
    r[i] = map[i][0];
    g[i] = map[i][1];
    b[i] = map[i][2];
  }
  plscmap0n(16);
  plscmap0(r, g, b, 11);
}

// The legend outside the plot, at its top right.
void drawLegend(const Panel& panel, bool outside) {
  const int count = labelledSeries(panel);
  std::vector<PLINT> options, colours, styles, symbolColours, symbolCounts;
  std::vector<PLFLT> widths, scales;
  std::vector<std::string> labels;
  std::vector<const char*> texts, symbols;
  for (const LineSeries& line : panel.lines) {
    if (line.label.empty()) continue;
    options.push_back(PL_LEGEND_LINE);
    colours.push_back(colourIndex(line.colour));
    styles.push_back(line.dashed ? 2 : 1);
    labels.push_back(literal(line.label));
  }
  for (const PointSeries& points : panel.points) {
    if (points.label.empty()) continue;
    options.push_back(points.joined ? PL_LEGEND_LINE : PL_LEGEND_SYMBOL);
    colours.push_back(colourIndex(points.colour));
    labels.push_back(literal(points.label));
  }
  for (const std::string& label : labels) texts.push_back(label.c_str());
  styles.resize(count, 1);
  widths.assign(count, 2.0);
  symbolColours = colours;
  symbolCounts.assign(count, 3);
  scales.assign(count, 1.0);
  symbols.assign(count, "•");
  std::vector<PLINT> textColours(count, kInk);
  PLFLT legendWidth = 0, legendHeight = 0;
  const PLINT position = outside ? (PL_POSITION_RIGHT | PL_POSITION_OUTSIDE)
                                 : (PL_POSITION_RIGHT | PL_POSITION_TOP | PL_POSITION_INSIDE);
  plcol0(kInk);
  pllegend(&legendWidth, &legendHeight, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX, position,
           outside ? 0.02 : 0.01, outside ? 0.0 : 0.01, 0.05, kPage, kGrid, 1, 0, 0, count,
           options.data(), 0.8, 0.9, 1.8, 0.0, textColours.data(), texts.data(), nullptr, nullptr,
           nullptr, nullptr, colours.data(), styles.data(), widths.data(), symbolColours.data(),
           scales.data(), symbolCounts.data(), symbols.data());
}

RasterFrame rasterFrameOf(const PlotArea& area, const AxisRange& x, const AxisRange& y,
                          PictureFormat format) {
  const double scale = rasterScale(format);
  return {area.left,
          area.top,
          area.width,
          area.height,
          std::max(1, static_cast<int>(std::lround(area.width * scale))),
          std::max(1, static_cast<int>(std::lround(area.height * scale))),
          x,
          y};
}

// The rectangle of a viewport in picture units.
PlotArea areaOf(const Viewport& vp, PictureSize size) {
  return {vp.xMin * size.width, (1.0 - vp.yMax) * size.height, (vp.xMax - vp.xMin) * size.width,
          (vp.yMax - vp.yMin) * size.height};
}

// Fills a viewport with one column of colours, the first at the bottom, in the raster
// layer, so that they show exactly in every format.
void paintColumn(const std::vector<Rgb>& colours, const Viewport& vp, PlotTarget& target,
                 PictureFormat format, PictureSize size) {
  CellMap column;
  column.columns = 1;
  column.rows = static_cast<std::int64_t>(colours.size());
  column.palette = colours;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    column.index.push_back(static_cast<std::uint8_t>(i));
  }
  const RasterFrame frame = rasterFrameOf(areaOf(vp, size), column.x, column.y, format);
  RasterLayer layer(frame);
  layer.fill(column);
  target.paintLayer(layer, frame);
}

// The colour bar right of a single panel: the scale with its values at the right, each
// swatch with its name at its right, and the label along the left of them all.
void drawColourBar(const ColourBar& bar, PlotTarget& target, PictureFormat format,
                   PictureSize size) {
  const double left = 0.80, right = 0.83, top = 0.90, bottom = 0.13;
  const double gap = 0.03;
  const std::size_t swatches = bar.swatches.size();
  const bool scale = !bar.scale.empty();
  const double room = top - bottom - (scale ? gap : 0);
  const double swatchHeight =
      std::min(0.045, room / std::max<double>(1.0, scale ? swatches + 4.0 : swatches));
  const double swatchesTop = scale ? bottom + swatches * swatchHeight : top;
  plcol0(kInk);
  plwidth(1.0);
  if (scale) {
    const Viewport vp{left, right, swatches > 0 ? swatchesTop + gap : bottom, top};
    paintColumn(bar.scale, vp, target, format, size);
    plvpor(vp.xMin, vp.xMax, vp.yMin, vp.yMax);
    plwind(0, 1, bar.range.min, bar.range.max);
    plbox("bc", 0, 0, "bcmstv", 0, 0);
  }
  // Names shrink when many swatches share the height.
  plschr(0, std::min(0.9, swatchHeight / 0.036));
  for (std::size_t i = 0; i < swatches; ++i) {
    const double swatchTop = swatchesTop - i * swatchHeight;
    const Viewport vp{left, right, swatchTop - swatchHeight, swatchTop};
    paintColumn({bar.swatches[i].colour}, vp, target, format, size);
    plvpor(vp.xMin, vp.xMax, vp.yMin, vp.yMax);
    plwind(0, 1, 0, 1);
    plbox("bc", 0, 0, "bc", 0, 0);
    plmtex("rv", 0.6, 0.5, 0.0, literal(bar.swatches[i].name).c_str());
  }
  plschr(0, 1.0);
  plvpor(left, right, bottom, top);
  plmtex("l", 1.0, 0.5, 0.5, literal(bar.label).c_str());
}

// About the width of `text` at the current character size, a little more rather than
// less (each character as wide as three quarters of its height), in world units of
// the x axis over `range` in viewport `vp`.
double labelWidth(const std::string& text, const AxisRange& range, const Viewport& vp) {
  PLFLT pageXMin = 0, pageXMax = 0, pageYMin = 0, pageYMax = 0;
  plgspa(&pageXMin, &pageXMax, &pageYMin, &pageYMax);
  PLFLT defaultHeight = 0, height = 0;
  plgchr(&defaultHeight, &height);
  const auto characters = std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xc0) != 0x80;  // UTF-8 continuation bytes
  });
  const double millimetres = 0.75 * height * static_cast<double>(characters);
  const double panelMillimetres = (vp.xMax - vp.xMin) * (pageXMax - pageXMin);
  return panelMillimetres > 0 ? millimetres / panelMillimetres * (range.max - range.min) : 0;
}

PanelFrame drawPanel(const Panel& panel, int index, int count, PlotTarget& target,
                     PictureFormat format, PictureSize size) {
  const bool legend = needsLegend(panel) && !panel.colourBar;
  // A legend or a colour bar beside a single panel takes room at its right.
  const bool aside = (legend || panel.colourBar) && count == 1;
  const std::size_t legendCharacters = legend && count == 1 ? longestLabel(panel) : 0;
  const Viewport vp = viewportOf(index, count, aside, legendCharacters);
  const Ranges ranges = rangesOf(panel);
  plvpor(vp.xMin, vp.xMax, vp.yMin, vp.yMax);
  plwind(ranges.x.min, ranges.x.max, ranges.y.min, ranges.y.max);

  // The grid first, so that the data lies over it.
  plcol0(kGrid);
  plwidth(1.0);
  const AxisStyle xStyle = axisStyleOf(ranges.x, panel.xAngle, false);
  const AxisStyle yStyle = axisStyleOf(ranges.y, panel.yAngle, panel.logY);
  const double xTick = majorTickOf(xStyle);
  // A log axis of many decades labels every second or third one.
  const double yTick =
      panel.logY ? std::ceil((ranges.y.max - ranges.y.min) / 8) : majorTickOf(yStyle);
  const PLINT xSub = xStyle.inPi ? 2 : 0;
  const PLINT ySub = yStyle.inPi ? 2 : 0;
  plbox("g", xTick, xSub, "g", yTick, ySub);

  const PlotArea area = areaOf(vp, size);
  const RasterFrame frame = layerFrameOf(panel, index, count, format, size);
  if (panel.cells) {
    RasterLayer layer(frame);
    layer.fill(*panel.cells);
    target.paintLayer(layer, frame);
  }
  if (!panel.points.empty()) {
    const double scale = rasterScale(format);
    RasterLayer layer(frame);
    const double unitsPerSheetPixel = size.width / 1600.0;  // point size follows the page
    for (const PointSeries& points : panel.points) {
      if (points.markRadius == 0) layer.draw(points, scale * unitsPerSheetPixel);
    }
    target.paintLayer(layer, frame);
  }

  // Guide marks (a spectrum's drive frequency and its multiples) beneath the data, each
  // labelled where its label has room beside the last one written.
  double labelsEnd = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < panel.marks.size(); ++i) {
    const double x = panel.marks[i];
    if (x < ranges.x.min || x > ranges.x.max) continue;
    plcol0(kGuide);
    pllsty(2);
    plwidth(1.0);
    pljoin(x, ranges.y.min, x, ranges.y.max);
    pllsty(1);
    if (i < panel.markLabels.size() && !panel.markLabels[i].empty()) {
      plschr(0, 0.8);
      const std::string text = literal(panel.markLabels[i]);
      const double half = labelWidth(text, ranges.x, vp) / 2;
      const double gap = half / 2;
      if (x - half > labelsEnd + gap && x + half <= ranges.x.max) {
        plptex(x, ranges.y.max - (ranges.y.max - ranges.y.min) * 0.035, 0, 0, 0.5, text.c_str());
        labelsEnd = x + half;
      }
      plschr(0, 1.0);
    }
  }

  const int columns = std::max(1, static_cast<int>(std::lround(area.width)));
  plwidth(2.0 * size.width / 1600.0);
  for (const LineSeries& line : panel.lines) {
    plcol0(colourIndex(line.colour));
    pllsty(line.dashed ? 2 : 1);
    for (const Polyline& piece :
         reduceToColumns(line.x, line.y, ranges.x.min, ranges.x.max, columns, line.breakAbove)) {
      if (piece.x.size() == 1) {
        plpoin(1, piece.x.data(), piece.y.data(), 1);
      } else {
        plline(static_cast<PLINT>(piece.x.size()), piece.x.data(), piece.y.data());
      }
    }
  }

  // Marked points over the lines.
  if (std::any_of(panel.points.begin(), panel.points.end(),
                  [](const PointSeries& points) { return points.markRadius > 0; })) {
    RasterLayer layer(frame);
    for (const PointSeries& points : panel.points) {
      if (points.markRadius > 0) layer.draw(points, rasterScale(format) * size.width / 1600.0);
    }
    target.paintLayer(layer, frame);
  }

  pllsty(1);
  plwidth(1.0);
  plcol0(kInk);
  useAxisStyles(xStyle, yStyle);
  const std::string xOptions = std::string("bcnst") + customOption(xStyle);
  const std::string yOptions =
      std::string(panel.logY ? "bcnstvl" : "bcnstv") + customOption(yStyle);
  plbox(xOptions.c_str(), xTick, xSub, yOptions.c_str(), yTick, ySub);
  plmtex("b", 3.0, 0.5, 0.5, literal(labelWithMultiplier(panel.xLabel, xStyle)).c_str());
  plmtex("l", 4.6, 0.5, 0.5, literal(labelWithMultiplier(panel.yLabel, yStyle)).c_str());
  if (legend) drawLegend(panel, count == 1);
  if (panel.colourBar && count == 1) drawColourBar(*panel.colourBar, target, format, size);
  return {area, ranges.x, ranges.y};
}

}  // namespace

RasterFrame layerFrameOf(const Panel& panel, int index, int count, PictureFormat format,
                         PictureSize size) {
  // The same viewport as the panel's drawing takes, its legend's width included.
  const bool legend = needsLegend(panel) && !panel.colourBar;
  const bool aside = (legend || panel.colourBar) && count == 1;
  const std::size_t legendCharacters = legend && count == 1 ? longestLabel(panel) : 0;
  const Ranges ranges = rangesOf(panel);
  return rasterFrameOf(areaOf(viewportOf(index, count, aside, legendCharacters), size), ranges.x,
                       ranges.y, format);
}

PlotArea plotAreaOf(int index, int count, bool withLegend, PictureSize size) {
  return areaOf(viewportOf(index, count, withLegend), size);
}

Rgb rgbOf(DataColour colour) {
  static const Rgb colours[] = {{0, 114, 178},   {213, 94, 0},   {0, 158, 115}, {230, 159, 0},
                                {204, 121, 167}, {86, 180, 233}, {0, 0, 0}};
  return colours[static_cast<int>(colour)];
}

namespace {

// Draws `figure` into `target` and ends the plot; the error, or empty.
std::string drawFigure(const Figure& figure, PlotTarget& target, PictureSize size,
                       PictureFormat format, std::vector<PanelFrame>& frames) {
  if (size.width < 100 || size.height < 100 || size.width > 10000 || size.height > 10000) {
    return "the picture size must be from 100x100 to 10000x10000";
  }
  PLINT stream = 0;
  plmkstrm(&stream);
  const std::string error = target.prepare();
  if (!error.empty()) {
    plend1();
    return error;
  }
  setColours();
  plinit();
  target.attach();
  plfontld(1);
  pladv(0);
  plschr(0, 1.0);

  const int count = static_cast<int>(figure.panels.size());
  for (int i = 0; i < count; ++i) {
    frames.push_back(drawPanel(figure.panels[i], i, count, target, format, size));
  }
  // The title over the whole picture.
  plvpor(0.05, 0.95, 0.13, 0.90);
  plcol0(kInk);
  plschr(0, 1.15);
  plmtex("t", figure.subtitle.empty() ? 2.2 : 2.75, 0.5, 0.5, literal(figure.title).c_str());
  if (!figure.subtitle.empty()) {
    plschr(0, 0.9);
    plmtex("t", 1.5, 0.5, 0.5, literal(figure.subtitle).c_str());
  }
  plend1();
  return "";
}

}  // namespace

RenderResult renderFigure(const Figure& figure, PictureFormat format, PictureSize size) {
  PlotTarget target(format, size);
  std::vector<PanelFrame> frames;
  const std::string error = drawFigure(figure, target, size, format, frames);
  if (!error.empty()) return {"", error, {}};
  return {target.finish(), "", std::move(frames)};
}

RenderedPixels renderFigurePixels(const Figure& figure, PictureSize size) {
  PlotTarget target(PictureFormat::Png, size);
  RenderedPixels result;
  result.error = drawFigure(figure, target, size, PictureFormat::Png, result.panels);
  if (!result.error.empty()) return result;
  result.width = size.width;
  result.height = size.height;
  result.rgb = target.pixels();
  return result;
}

}  // namespace pendula::lab

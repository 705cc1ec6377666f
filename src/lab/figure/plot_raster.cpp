// Antialiased discs and wide line segments as pixel coverage. A series is drawn into a
// coverage buffer first (taking the larger coverage where its marks overlap), then laid
// over the layer in its colour, so that a series never darkens where it crosses itself;
// a shaded series sets each disc's strength by how many points fall into its pixel, a
// shaded path each pixel's by how many samples lie near it.
#include "lab/figure/plot_raster.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "lab/figure/plot_render.h"
#include "lab/figure/point_counts.h"

namespace pendula::lab {

RasterLayer::RasterLayer(const RasterFrame& frame)
    : frame_(frame),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame.columns, frame.rows)),
      coverage_(static_cast<std::size_t>(frame.columns) * frame.rows, 0) {}

RasterLayer::~RasterLayer() { cairo_surface_destroy(surface_); }

double RasterLayer::px(double x) const {
  return (x - frame_.x.min) / (frame_.x.max - frame_.x.min) * frame_.columns;
}

double RasterLayer::py(double y) const {
  return (frame_.y.max - y) / (frame_.y.max - frame_.y.min) * frame_.rows;
}

void RasterLayer::cover(int x, int y, double coverage) {
  if (x < 0 || y < 0 || x >= frame_.columns || y >= frame_.rows || coverage <= 0) return;
  const auto value = static_cast<std::uint8_t>(std::lround(std::min(coverage, 1.0) * 255));
  std::uint8_t& cell = coverage_[static_cast<std::size_t>(y) * frame_.columns + x];
  cell = std::max(cell, value);
}

// A disc: each pixel covered by how far its centre lies inside the rim, within half a
// pixel either side, times `strength`.
void RasterLayer::disc(double x, double y, double radius, double strength) {
  const int x0 = static_cast<int>(std::floor(x - radius - 1));
  const int x1 = static_cast<int>(std::ceil(x + radius + 1));
  const int y0 = static_cast<int>(std::floor(y - radius - 1));
  const int y1 = static_cast<int>(std::ceil(y + radius + 1));
  for (int j = y0; j <= y1; ++j) {
    for (int i = x0; i <= x1; ++i) {
      const double d = std::hypot(i + 0.5 - x, j + 0.5 - y);
      cover(i, j, std::min(radius + 0.5 - d, 1.0) * strength);
    }
  }
}

// A segment `width` wide: along its major axis, pixel by pixel, the rows (or columns)
// that the band across it overlaps, each by the length of the overlap.
void RasterLayer::segment(double x0, double y0, double x1, double y1, double width) {
  const bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
  if (steep) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const double slope = x1 > x0 ? (y1 - y0) / (x1 - x0) : 0;
  const double half = width / 2 * std::sqrt(1 + slope * slope);
  const long limit = steep ? frame_.rows : frame_.columns;
  const long from = std::max(0L, static_cast<long>(std::floor(x0)));
  const long to = std::min(limit - 1, static_cast<long>(std::floor(x1)));
  for (long i = from; i <= to; ++i) {
    const double centre = std::clamp(i + 0.5, x0, x1);
    const double yc = y0 + (centre - x0) * slope;
    // The share of this column that the segment spans along the major axis.
    const double along = std::min(x1, i + 1.0) - std::max(x0, static_cast<double>(i));
    const double weight = x1 - x0 < 1 ? 1.0 : std::clamp(along, 0.0, 1.0);
    const long j0 = static_cast<long>(std::floor(yc - half));
    const long j1 = static_cast<long>(std::floor(yc + half));
    for (long j = j0; j <= j1; ++j) {
      const double overlap =
          std::min(yc + half, j + 1.0) - std::max(yc - half, static_cast<double>(j));
      const double c = overlap * weight;
      if (steep) {
        cover(static_cast<int>(j), static_cast<int>(i), c);
      } else {
        cover(static_cast<int>(i), static_cast<int>(j), c);
      }
    }
  }
}

void RasterLayer::paint(DataColour colour) {
  const Rgb rgb = rgbOf(colour);
  cairo_surface_flush(surface_);
  unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  for (int y = 0; y < frame_.rows; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < frame_.columns; ++x) {
      std::uint8_t& c = coverage_[static_cast<std::size_t>(y) * frame_.columns + x];
      if (c == 0) continue;
      // Premultiplied "over": the series' colour at coverage c over what lies there.
      const std::uint32_t old = row[x];
      auto channel = [&](int shift, int value) {
        const int under = (old >> shift) & 255;
        return static_cast<std::uint32_t>((value * c + under * (255 - c) + 127) / 255) << shift;
      };
      row[x] = channel(24, 255) | channel(16, rgb.r) | channel(8, rgb.g) | channel(0, rgb.b);
      c = 0;
    }
  }
  cairo_surface_mark_dirty(surface_);
}

// The points per pixel first (counted here, or before as they arrived); then one disc a
// pixel, its strength rising with the log of its count from 0.4 for a lone point to full
// for the most crowded pixel.
void RasterLayer::shadedPoints(const PointSeries& series, double radius) {
  const bool counted =
      series.counts && series.counts->columns() == frame_.columns &&
      series.counts->rows() == frame_.rows && series.counts->x().min == frame_.x.min &&
      series.counts->x().max == frame_.x.max && series.counts->y().min == frame_.y.min &&
      series.counts->y().max == frame_.y.max;
  std::optional<PointCounts> here;
  if (!counted) {
    here.emplace(frame_.columns, frame_.rows, frame_.x, frame_.y);
    const std::size_t n = std::min(series.x.size(), series.y.size());
    for (std::size_t i = 0; i < n; ++i) here->add(series.x[i], series.y[i]);
  }
  const PointCounts& counts = counted ? *series.counts : *here;
  const std::uint32_t most = counts.most();
  const double logMost = most > 1 ? std::log(static_cast<double>(most)) : 0;
  for (int y = 0; y < frame_.rows; ++y) {
    for (int x = 0; x < frame_.columns; ++x) {
      const std::uint32_t count = counts.at(x, y);
      if (count == 0) continue;
      const double strength = logMost > 0 ? 0.4 + 0.6 * std::log(count) / logMost : 1.0;
      disc(x + 0.5, y + 0.5, radius, strength);
    }
  }
  paint(series.colour);
}

// A shaded path: each pixel the path covers keeps a share of its coverage that rises
// with the log of how often the path passes through it or its neighbours, from half
// where it passes once to full where it passes most; the count follows the path, not
// how densely it was sampled.
void RasterLayer::shadePath(const PointSeries& series) {
  const std::size_t n = std::min(series.x.size(), series.y.size());
  const int columns = frame_.columns, rows = frame_.rows;
  std::vector<std::uint32_t> passes(coverage_.size(), 0);
  // Each piece of the path counts once in every pixel it runs through.
  long lastCell = -1;
  const auto pass = [&](double x, double y) {
    if (!(x >= 0 && x < columns && y >= 0 && y < rows)) {
      lastCell = -1;
      return;
    }
    const long cell = static_cast<long>(y) * columns + static_cast<long>(x);
    if (cell == lastCell) return;
    lastCell = cell;
    std::uint32_t& count = passes[static_cast<std::size_t>(cell)];
    if (count < UINT32_MAX) ++count;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const double x1 = px(series.x[i]), y1 = py(series.y[i]);
    const bool cut = i == 0 || (series.breakAbove > 0 &&
                                std::fabs(series.x[i] - series.x[i - 1]) > series.breakAbove);
    if (cut) {
      lastCell = -1;
      pass(x1, y1);
      continue;
    }
    const double x0 = px(series.x[i - 1]), y0 = py(series.y[i - 1]);
    const double span = std::max(std::fabs(x1 - x0), std::fabs(y1 - y0));
    // A piece far longer than the picture is wide runs straight out of it.
    const int steps = static_cast<int>(std::min(std::ceil(span), 4.0 * (columns + rows)));
    for (int k = 1; k <= steps; ++k) {
      const double t = static_cast<double>(k) / steps;
      pass(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
    }
  }
  // The most passes within a pixel, so that the whole width of the path takes them.
  std::vector<std::uint32_t> across(passes.size(), 0), near(passes.size(), 0);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      std::uint32_t most = 0;
      for (int dx = std::max(0, x - 1); dx <= std::min(columns - 1, x + 1); ++dx) {
        most = std::max(most, passes[static_cast<std::size_t>(y) * columns + dx]);
      }
      across[static_cast<std::size_t>(y) * columns + x] = most;
    }
  }
  std::uint32_t densest = 0;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      std::uint32_t most = 0;
      for (int dy = std::max(0, y - 1); dy <= std::min(rows - 1, y + 1); ++dy) {
        most = std::max(most, across[static_cast<std::size_t>(dy) * columns + x]);
      }
      near[static_cast<std::size_t>(y) * columns + x] = most;
      densest = std::max(densest, most);
    }
  }
  if (densest <= 1) return;
  const double logDensest = std::log(static_cast<double>(densest));
  for (std::size_t i = 0; i < coverage_.size(); ++i) {
    if (coverage_[i] == 0) continue;
    const double strength =
        near[i] > 0 ? 0.5 + 0.5 * std::log(static_cast<double>(near[i])) / logDensest : 0.5;
    coverage_[i] = static_cast<std::uint8_t>(std::lround(coverage_[i] * strength));
  }
}

void RasterLayer::fill(const CellMap& cells) {
  if (cells.columns <= 0 || cells.rows <= 0) return;
  cairo_surface_flush(surface_);
  unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  const double xSpan = frame_.x.max - frame_.x.min;
  const double ySpan = frame_.y.max - frame_.y.min;
  const auto cellOf = [](double value, const AxisRange& range, std::int64_t count) {
    const double at = (value - range.min) / (range.max - range.min) * count;
    return at >= 0 && at < count ? static_cast<std::int64_t>(at) : -1;
  };
  std::vector<std::int64_t> columnOf(frame_.columns);
  for (int x = 0; x < frame_.columns; ++x) {
    columnOf[x] = cellOf(frame_.x.min + (x + 0.5) / frame_.columns * xSpan, cells.x, cells.columns);
  }
  for (int y = 0; y < frame_.rows; ++y) {
    const std::int64_t row =
        cellOf(frame_.y.max - (y + 0.5) / frame_.rows * ySpan, cells.y, cells.rows);
    if (row < 0) continue;
    auto* line = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < frame_.columns; ++x) {
      if (columnOf[x] < 0) continue;
      const std::size_t cell = static_cast<std::size_t>(row * cells.columns + columnOf[x]);
      if (cell >= cells.index.size() || cells.index[cell] >= cells.palette.size()) continue;
      const Rgb rgb = cells.palette[cells.index[cell]];
      line[x] = 0xff000000u | static_cast<std::uint32_t>(rgb.r) << 16 |
                static_cast<std::uint32_t>(rgb.g) << 8 | static_cast<std::uint32_t>(rgb.b);
    }
  }
  cairo_surface_mark_dirty(surface_);
}

void RasterLayer::draw(const PointSeries& series, double pixelsPerUnit) {
  const std::size_t n = std::min(series.x.size(), series.y.size());
  const double radius = 1.3 * pixelsPerUnit;
  if (series.shaded && !series.joined) {
    shadedPoints(series, radius);
    return;
  }
  if (series.markRadius > 0) {
    // The rings first, in one colour, then the discs within them in the series' own.
    const double inner = series.markRadius * pixelsPerUnit;
    for (const double r : {inner + 2 * pixelsPerUnit, inner}) {
      for (std::size_t i = 0; i < n; ++i) disc(px(series.x[i]), py(series.y[i]), r);
      paint(r > inner ? series.outline : series.colour);
    }
    return;
  }
  if (!series.joined) {
    // Points that fall on a pixel already drawn add nothing: the cost follows the
    // covered area, not the number of points.
    std::vector<bool> drawn(coverage_.size(), false);
    for (std::size_t i = 0; i < n; ++i) {
      const double x = px(series.x[i]);
      const double y = py(series.y[i]);
      if (!(x >= 0 && x < frame_.columns && y >= 0 && y < frame_.rows)) continue;
      const std::size_t cell =
          static_cast<std::size_t>(y) * frame_.columns + static_cast<std::size_t>(x);
      if (drawn[cell]) continue;
      drawn[cell] = true;
      disc(x, y, radius);
    }
    paint(series.colour);
    return;
  }
  // A path, cut where its x jumps by more than breakAbove (a wrapped angle). A piece
  // that never leaves its first pixel (a pendulum at rest) shows as a dot.
  const double width = 2.0 * pixelsPerUnit;
  double lastX = 0, lastY = 0, startX = 0, startY = 0;
  bool moved = false;
  for (std::size_t i = 0; i <= n; ++i) {
    const bool end = i == n;
    const bool cut =
        end || i == 0 ||
        (series.breakAbove > 0 && std::fabs(series.x[i] - series.x[i - 1]) > series.breakAbove);
    if (cut) {
      if (i > 0 && !moved) disc(startX, startY, radius);
      if (end) break;
      startX = lastX = px(series.x[i]);
      startY = lastY = py(series.y[i]);
      moved = false;
      continue;
    }
    const double x = px(series.x[i]);
    const double y = py(series.y[i]);
    segment(lastX, lastY, x, y, width);
    if (std::fabs(x - startX) >= 1 || std::fabs(y - startY) >= 1) moved = true;
    lastX = x;
    lastY = y;
  }
  if (series.shaded) shadePath(series);
  paint(series.colour);
}

}  // namespace pendula::lab

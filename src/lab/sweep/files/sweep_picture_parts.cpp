// The axes, ranges, overflow marks and curves of a sweep's pictures.
#include "lab/sweep/files/sweep_picture_parts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lab/sweep/run/sweep_values.h"

namespace pendula::lab {

// Turns axes and per-point values into the ranges, point series and panels that the sweep pictures
// are assembled from. The helpers build on each other: curvesPanel() pads the axis range, makes
// room for a mark row and adds the marks, while its curves come ready-made from curveOf(). NaN in
// a value list means an overflowed point, which curveOf() leaves out and overflowedValues()
// collects. They share no state.
std::string valueName(SweepValue value) {
  std::string name = infoOf(value).option;
  std::replace(name.begin(), name.end(), '-', ' ');
  return name;
}

AxisRange axisValueRange(const GridAxis& axis) {
  const double low = axis.lowest(), high = axis.highest();
  if (low == high) {
    // The floor of 0.001 keeps a single value of 0 from giving an empty range; a value of 5 gives
    // 4.5 to 5.5.
    const double half = std::max(std::fabs(high) * 0.1, 1e-3);
    return {low - half, high + half};
  }
  return {low, high};
}

AxisRange paddedRange(AxisRange range, double fraction) {
  const double pad = (range.max - range.min) * fraction;
  return {range.min - pad, range.max + pad};
}

AxisRange finiteRange(const std::vector<double>& values) {
  // Starting from reversed infinities lets the first finite value set both ends; if low is still
  // infinite after the loop, there was none.
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (const double v : values) {
    if (!std::isfinite(v)) continue;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  if (!std::isfinite(low)) return {-1, 1};
  // The tolerance grows with the values, so rounding noise on a constant is not stretched over the
  // whole panel.
  if (high - low <= 1e-12 * std::max(1.0, std::fabs(high))) {
    const double half = std::max(std::fabs(high) * 0.1, 1e-3);
    return {low - half, high + half};
  }
  return paddedRange({low, high}, 0.06);
}

AxisRange withMarkRow(AxisRange range, bool room, MarkRow& row) {
  const double span = range.max - range.min;
  // For a range of 0 to 10 the row lies from -0.8 to -0.2, and the lower end moves to -1 when room
  // is wanted. The row is set either way.
  row = {static_cast<float>(range.min - 0.08 * span), static_cast<float>(range.min - 0.02 * span)};
  if (room) range.min -= 0.1 * span;
  return range;
}

// A path cut wherever x moves on.
PointSeries overflowMarks(const std::vector<float>& at, MarkRow row) {
  PointSeries marks;
  marks.colour = DataColour::Black;
  marks.joined = true;
  // The smallest normal positive float, so the two ends of a stroke, at equal x, stay joined while
  // a step to the next value cuts the path.
  marks.breakAbove = std::numeric_limits<float>::min();
  for (const float x : at) {
    marks.x.insert(marks.x.end(), {x, x});
    marks.y.insert(marks.y.end(), {row.bottom, row.top});
  }
  return marks;
}

std::vector<float> overflowedValues(const GridAxis& axis, const std::vector<double>& values,
                                    std::int64_t shown) {
  std::vector<float> at;
  for (std::int64_t i = 0; i < shown && i < static_cast<std::int64_t>(values.size()); ++i) {
    if (std::isnan(values[i])) at.push_back(axis.at(i));
  }
  return at;
}

PointSeries curveOf(const GridAxis& axis, const std::vector<double>& values, bool joined) {
  std::vector<std::int64_t> order(static_cast<std::size_t>(axis.count));
  for (std::int64_t i = 0; i < axis.count; ++i) order[static_cast<std::size_t>(i)] = i;
  // A list may come in any order, and a joined line would run back and forth; equal values keep
  // their grid order.
  if (!axis.even()) {
    std::stable_sort(order.begin(), order.end(),
                     [&axis](std::int64_t a, std::int64_t b) { return axis.at(a) < axis.at(b); });
  }
  const float step = axis.even() && axis.count > 1
                         ? static_cast<float>(std::fabs(axis.to - axis.from) / (axis.count - 1))
                         : 0.0f;
  PointSeries curve;
  curve.joined = joined;
  // With a step of 0.1 the cut comes above 0.15: neighbours stay joined, but one missing point
  // leaves a gap of 0.2 and breaks the line. The half step of slack absorbs float rounding.
  curve.breakAbove = 1.5f * step;
  for (const std::int64_t i : order) {
    // The size test allows for a store that holds only the points added so far.
    if (i >= static_cast<std::int64_t>(values.size()) || std::isnan(values[i])) continue;
    curve.x.push_back(axis.at(i));
    curve.y.push_back(static_cast<float>(values[i]));
  }
  return curve;
}

Panel curvesPanel(const GridAxis& axis, std::string yLabel, AxisRange range,
                  std::vector<PointSeries> curves, const std::vector<float>& overflowedAt) {
  Panel p;
  p.xLabel = valueName(axis.value);
  p.yLabel = std::move(yLabel);
  p.xRange = paddedRange(axisValueRange(axis), 0.03);
  MarkRow row{};
  p.yRange = withMarkRow(range, !overflowedAt.empty(), row);
  p.points = std::move(curves);
  if (!overflowedAt.empty()) p.points.push_back(overflowMarks(overflowedAt, row));
  return p;
}

}  // namespace pendula::lab

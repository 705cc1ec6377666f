// The pieces a sweep's pictures share: axis names and ranges, the row of overflow marks
// under the data, and a curve of one value per grid point against the varied value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lab/figure/plot_figure.h"
#include "lab/sweep/run/sweep_grid.h"

namespace pendula::lab {

// "drive-amplitude" as "drive amplitude".
std::string valueName(SweepValue value);

// The lowest and highest value of an axis, as stored; a single value grows about itself.
AxisRange axisValueRange(const GridAxis& axis);

// `range` grown by `fraction` of its span at each end.
AxisRange paddedRange(AxisRange range, double fraction);

// The range of the finite values, padded; a constant grows about itself; -1 to 1 when
// no value is finite.
AxisRange finiteRange(const std::vector<double>& values);

// Where the overflow marks go: a strip under the data.
struct MarkRow {
  float bottom, top;
};

// A data range with room at its bottom (when `room`) for a row of overflow marks.
AxisRange withMarkRow(AxisRange range, bool room, MarkRow& row);

// A short black upright stroke at each value, in the row.
PointSeries overflowMarks(const std::vector<float>& at, MarkRow row);

// The values of the axis's overflowed points (NaN in `values`) among its first `shown`.
std::vector<float> overflowedValues(const GridAxis& axis, const std::vector<double>& values,
                                    std::int64_t shown);

// `values` (one per point of the axis, NaN where it overflowed) against the axis's
// values in rising order for a list, in the grid's order for FROM:TO:COUNT; a joined
// curve is cut where an overflowed point leaves a gap of more than one step (a list has
// no step: its curve is never cut).
PointSeries curveOf(const GridAxis& axis, const std::vector<double>& values, bool joined);

// A panel of `curves` against the axis's values over `range`, with the overflow marks
// in a row under it when some points overflowed.
Panel curvesPanel(const GridAxis& axis, std::string yLabel, AxisRange range,
                  std::vector<PointSeries> curves, const std::vector<float>& overflowedAt);

}  // namespace pendula::lab

// Reducing a long series to what a picture can show: for lines, the first, lowest,
// highest and last sample of each pixel column, which draws the same picture as every
// sample would.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace pendula::lab {

// Unbroken pieces of a reduced curve, each a list of points.
struct Polyline {
  std::vector<double> x;
  std::vector<double> y;
};

// Maps x in [xMin, xMax] onto `columns` pixel columns and keeps at most four samples of
// each column, in their order; a jump in y larger than `breakAbove` (when positive)
// starts a new polyline. x must not decrease.
std::vector<Polyline> reduceToColumns(std::span<const float> x, std::span<const float> y,
                                      double xMin, double xMax, int columns, float breakAbove);

}  // namespace pendula::lab

// Min/max reduction per pixel column for line plots.
#include "lab/figure/plot_reduce.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pendula::lab {

std::vector<Polyline> reduceToColumns(std::span<const float> x, std::span<const float> y,
                                      double xMin, double xMax, int columns, float breakAbove) {
  std::vector<Polyline> pieces;
  const std::size_t n = std::min(x.size(), y.size());
  if (n == 0 || columns <= 0) return pieces;
  // An empty or reversed range counts as 1 wide, which avoids a division by zero.
  const double width = xMax > xMin ? xMax - xMin : 1.0;
  const double scale = columns / width;
  // Samples left of the range share column -1, those at or past xMax share column `columns`, so
  // the curve still runs off both edges. With 5 columns over 0 to 10, x = 3 falls in column 1.
  auto columnOf = [&](std::size_t i) {
    const double c = std::floor((x[i] - xMin) * scale);
    return static_cast<long>(std::clamp(c, -1.0, static_cast<double>(columns)));
  };

  Polyline current;
  // The bucket of the present column: indices of its first, lowest, highest, last sample.
  std::size_t first = 0, lowest = 0, highest = 0, last = 0;
  long column = columnOf(0);
  // Sorting the indices restores sample order, and unique drops a sample that holds several roles:
  // a steadily rising bucket keeps just two.
  auto flushBucket = [&]() {
    std::array<std::size_t, 4> keep = {first, lowest, highest, last};
    std::sort(keep.begin(), keep.end());
    const std::size_t* end = std::unique(keep.begin(), keep.end());
    for (const std::size_t* k = keep.begin(); k != end; ++k) {
      current.x.push_back(x[*k]);
      current.y.push_back(y[*k]);
    }
  };
  auto finishPiece = [&]() {
    if (!current.x.empty()) pieces.push_back(std::move(current));
    current = Polyline{};
  };

  for (std::size_t i = 1; i < n; ++i) {
    const bool jump = breakAbove > 0 && std::fabs(y[i] - y[i - 1]) > breakAbove;
    const long c = columnOf(i);
    // A new column closes the bucket but continues the polyline; only a jump also ends the piece,
    // after its last bucket is flushed.
    if (jump || c != column) {
      flushBucket();
      if (jump) finishPiece();
      first = lowest = highest = last = i;
      column = c;
      continue;
    }
    last = i;
    if (y[i] < y[lowest]) lowest = i;
    if (y[i] > y[highest]) highest = i;
  }
  // The last bucket is still open here, and a single sample reaches the output only this way.
  flushBucket();
  finishPiece();
  return pieces;
}

}  // namespace pendula::lab

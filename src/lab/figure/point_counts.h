// How many points of a shaded series fall into each pixel of its raster layer. Counted
// as the points arrive, a picture of millions of points keeps the memory of its image,
// not of the points.
#pragma once

#include <cstdint>
#include <vector>

#include "lab/figure/plot_figure.h"

namespace pendula::lab {

class PointCounts {
 public:
  // A layer of `columns` x `rows` pixels over the world rectangle (x, y).
  PointCounts(int columns, int rows, AxisRange x, AxisRange y);

  // Counts the point (x, y) in its pixel; a point outside the rectangle is not counted.
  void add(float x, float y);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  const AxisRange& x() const { return x_; }
  const AxisRange& y() const { return y_; }
  // The points of pixel (column, row), row 0 at the top; at most UINT32_MAX.
  std::uint32_t at(int column, int row) const {
    return counts_[static_cast<std::size_t>(row) * columns_ + column];
  }
  // The count of the most crowded pixel.
  std::uint32_t most() const { return most_; }

 private:
  int columns_, rows_;
  AxisRange x_, y_;
  std::vector<std::uint32_t> counts_;
  std::uint32_t most_ = 0;
};

}  // namespace pendula::lab

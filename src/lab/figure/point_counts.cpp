// Counting points into the pixels of a layer, as the layer maps world values.
#include "lab/figure/point_counts.h"

namespace pendula::lab {

PointCounts::PointCounts(int columns, int rows, AxisRange x, AxisRange y)
    : columns_(columns),
      rows_(rows),
      x_(x),
      y_(y),
      counts_(static_cast<std::size_t>(columns) * rows, 0) {}

void PointCounts::add(float x, float y) {
  // The layer's mapping of world values onto pixels (RasterLayer), to the last bit.
  const double px = (x - x_.min) / (x_.max - x_.min) * columns_;
  const double py = (y_.max - y) / (y_.max - y_.min) * rows_;
  if (!(px >= 0 && px < columns_ && py >= 0 && py < rows_)) return;
  std::uint32_t& count =
      counts_[static_cast<std::size_t>(py) * columns_ + static_cast<std::size_t>(px)];
  if (count < UINT32_MAX) ++count;
  if (count > most_) most_ = count;
}

}  // namespace pendula::lab

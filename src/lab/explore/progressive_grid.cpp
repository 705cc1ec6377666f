// The passes of a progressive grid: pass p takes the cells on the spacing 2^(k - p) that
// are not on the spacing of the pass before, so the passes together take every cell once.
#include "lab/explore/progressive_grid.h"

#include <algorithm>
#include <stdexcept>

namespace pendula::lab {

namespace {

// The cells on the spacing `step` in one direction of `length` cells.
std::int64_t onSpacing(std::int64_t length, std::int64_t step) {
  return (length + step - 1) / step;
}

}  // namespace

ProgressiveGrid::ProgressiveGrid(std::int64_t columns, std::int64_t rows,
                                 std::int64_t firstPassCells)
    : columns_(columns), rows_(rows), coarsest_(0) {
  if (columns < 1 || rows < 1) {
    throw std::invalid_argument("a progressive grid has at least one column and one row");
  }
  const std::int64_t most = std::max<std::int64_t>(1, firstPassCells);
  while (onSpacing(columns, std::int64_t{1} << coarsest_) *
             onSpacing(rows, std::int64_t{1} << coarsest_) >
         most) {
    ++coarsest_;
  }
}

int ProgressiveGrid::passes() const { return coarsest_ + 1; }

std::vector<std::int64_t> ProgressiveGrid::cellsOfPass(int pass) const {
  std::vector<std::int64_t> cells;
  if (pass < 0 || pass >= passes()) return cells;
  const std::int64_t step = std::int64_t{1} << (coarsest_ - pass);
  const std::int64_t coarser = step * 2;  // the spacing of the passes before
  for (std::int64_t column = 0; column < columns_; column += step) {
    const bool columnCoarser = pass > 0 && column % coarser == 0;
    // On a column of the coarser spacing only the rows between its cells are new.
    const std::int64_t firstRow = columnCoarser ? step : 0;
    const std::int64_t rowStep = columnCoarser ? coarser : step;
    for (std::int64_t row = firstRow; row < rows_; row += rowStep) {
      cells.push_back(column * rows_ + row);
    }
  }
  return cells;
}

std::int64_t ProgressiveGrid::shownCell(std::int64_t index, int donePasses) const {
  const int done = std::clamp(donePasses, 1, passes());
  const std::int64_t step = std::int64_t{1} << (coarsest_ - (done - 1));
  const std::int64_t column = index / rows_;
  const std::int64_t row = index % rows_;
  return (column - column % step) * rows_ + (row - row % step);
}

}  // namespace pendula::lab

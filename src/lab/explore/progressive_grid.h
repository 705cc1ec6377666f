// The order in which the explorer computes the cells of a map: a coarse pass of every
// few cells first, then passes that halve the spacing and compute only the cells not
// done yet, until every cell has its own point.
#pragma once

#include <cstdint>
#include <vector>

namespace pendula::lab {

class ProgressiveGrid {
 public:
  // A grid of `columns` x `rows` cells (the last axis, the rows, varies fastest, as in a
  // sweep's grid order: index = column * rows + row). The first pass takes every
  // 2^k-th cell in both directions, the smallest k >= 0 whose pass has at most
  // `firstPassCells` cells.
  ProgressiveGrid(std::int64_t columns, std::int64_t rows, std::int64_t firstPassCells);

  int passes() const;
  // The cells pass `pass` computes, in grid order: each cell of the grid is in exactly
  // one pass, and a pass holds no cell of an earlier one.
  std::vector<std::int64_t> cellsOfPass(int pass) const;
  // The computed cell whose value cell `index` shows once passes 0 ... donePasses - 1 are
  // done (donePasses >= 1): the cell itself when it is done, else the nearest done cell
  // at or before it in both directions on the coarsest spacing still missing.
  std::int64_t shownCell(std::int64_t index, int donePasses) const;

  std::int64_t columns() const { return columns_; }
  std::int64_t rows() const { return rows_; }

 private:
  std::int64_t columns_, rows_;
  int coarsest_;  // k of the first pass
};

}  // namespace pendula::lab

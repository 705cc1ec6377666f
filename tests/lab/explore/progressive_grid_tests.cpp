// The progressive grid: every cell in exactly one pass, passes that nest into finer
// spacings, the first pass the coarsest within its cell budget, and the preview's cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "lab/explore/progressive_grid.h"

namespace pendula::lab {
namespace {

// These tests run one grid after another through a table of sizes and budgets and check what its
// passes hold, without a hand-written list of cells. A cell number is column times rows plus row,
// which is why the tests split it by dividing by the row count. The spacing is worked out from the
// pass count: it halves from pass to pass and is 1 in the last. Three parameterised tests take
// each size in turn, and a plain test covers sizes the constructor refuses.
struct GridCase {
  const char* name;
  std::int64_t columns, rows, firstPassCells;
};

class ProgressiveGridTest : public ::testing::TestWithParam<GridCase> {};

// Cells on the spacing `step` in both directions: the cells the passes so far hold.
std::int64_t cellsOnSpacing(std::int64_t columns, std::int64_t rows, std::int64_t step) {
  // Both divisions round up, because column 0 and row 0 are on every spacing: 7 by 5 cells on
  // spacing 4 give 2 * 2 = 4, on spacing 2 they give 4 * 3 = 12.
  return ((columns + step - 1) / step) * ((rows + step - 1) / step);
}

TEST_P(ProgressiveGridTest, EveryCellInExactlyOnePassAndThePassesNest) {
  const GridCase& c = GetParam();
  const ProgressiveGrid grid(c.columns, c.rows, c.firstPassCells);
  std::vector<int> passOf(static_cast<std::size_t>(c.columns * c.rows), -1);
  std::int64_t soFar = 0;
  for (int pass = 0; pass < grid.passes(); ++pass) {
    const std::vector<std::int64_t> cells = grid.cellsOfPass(pass);
    EXPECT_TRUE(std::is_sorted(cells.begin(), cells.end())) << "pass " << pass;
    const std::int64_t step = std::int64_t{1} << (grid.passes() - 1 - pass);
    for (const std::int64_t cell : cells) {
      ASSERT_GE(cell, 0);
      ASSERT_LT(cell, c.columns * c.rows);
      EXPECT_EQ(passOf[static_cast<std::size_t>(cell)], -1) << "cell " << cell << " twice";
      passOf[static_cast<std::size_t>(cell)] = pass;
      EXPECT_EQ(cell / c.rows % step, 0) << "cell " << cell << " off its pass's spacing";
      EXPECT_EQ(cell % c.rows % step, 0) << "cell " << cell << " off its pass's spacing";
    }
    // The passes up to this one are every cell of its spacing, no more.
    soFar += static_cast<std::int64_t>(cells.size());
    // The cells were just found distinct and on the spacing, so an equal count proves that none of
    // that spacing is left out. It also shows the nesting, since the sum includes the earlier,
    // coarser passes.
    EXPECT_EQ(soFar, cellsOnSpacing(c.columns, c.rows, step)) << "after pass " << pass;
  }
  EXPECT_EQ(std::count(passOf.begin(), passOf.end(), -1), 0);
  EXPECT_TRUE(grid.cellsOfPass(grid.passes()).empty());
}

TEST_P(ProgressiveGridTest, TheFirstPassIsTheCoarsestSpacingWithinTheBudget) {
  const GridCase& c = GetParam();
  const ProgressiveGrid grid(c.columns, c.rows, c.firstPassCells);
  const auto first = static_cast<std::int64_t>(grid.cellsOfPass(0).size());
  // One cell is the least a pass can hold, so a budget of 0 still allows 1.
  EXPECT_LE(first, std::max<std::int64_t>(1, c.firstPassCells));
  if (grid.passes() > 1) {
    // One spacing finer would take more than the budget.
    const std::int64_t finer = std::int64_t{1} << (grid.passes() - 2);
    // When the budget holds the whole grid no finer spacing can exceed it, so this also forces
    // such a grid into a single pass.
    EXPECT_GT(cellsOnSpacing(c.columns, c.rows, finer), c.firstPassCells);
  }
}

TEST_P(ProgressiveGridTest, TheShownCellIsADoneCellAtOrBeforeOnTheDoneSpacing) {
  const GridCase& c = GetParam();
  const ProgressiveGrid grid(c.columns, c.rows, c.firstPassCells);
  std::vector<bool> done(static_cast<std::size_t>(c.columns * c.rows), false);
  for (int donePasses = 1; donePasses <= grid.passes(); ++donePasses) {
    for (const std::int64_t cell : grid.cellsOfPass(donePasses - 1)) {
      done[static_cast<std::size_t>(cell)] = true;
    }
    // The spacing of the last finished pass, whose index is donePasses - 1.
    const std::int64_t step = std::int64_t{1} << (grid.passes() - donePasses);
    for (std::int64_t i = 0; i < c.columns * c.rows; ++i) {
      const std::int64_t shown = grid.shownCell(i, donePasses);
      ASSERT_TRUE(done[static_cast<std::size_t>(shown)]) << i << " shows " << shown;
      if (done[static_cast<std::size_t>(i)]) {
        EXPECT_EQ(shown, i);
        continue;
      }
      const std::int64_t column = i / c.rows, row = i % c.rows;
      const std::int64_t shownColumn = shown / c.rows, shownRow = shown % c.rows;
      EXPECT_LE(shownColumn, column);
      EXPECT_LE(shownRow, row);
      // Together with the two checks above, this leaves one possible cell, the corner of the
      // spacing's block. With 7 by 5 cells and spacing 4, cell 34 (column 6, row 4) shows cell 24
      // (column 4, row 4).
      EXPECT_LT(column - shownColumn, step) << i << " shows " << shown;
      EXPECT_LT(row - shownRow, step) << i << " shows " << shown;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ProgressiveGridTest,
    ::testing::Values(GridCase{"odd", 7, 5, 4}, GridCase{"even", 8, 6, 4},
                      GridCase{"one_column", 1, 9, 2}, GridCase{"one_row", 12, 1, 3},
                      GridCase{"primes", 13, 11, 10}, GridCase{"one_cell", 1, 1, 1},
                      GridCase{"budget_holds_all", 5, 4, 1000},
                      GridCase{"budget_below_one", 6, 5, 0}, GridCase{"window", 640, 480, 4800}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgressiveGrid, AnEmptyGridIsRefused) {
  EXPECT_THROW(ProgressiveGrid(0, 5, 10), std::invalid_argument);
  EXPECT_THROW(ProgressiveGrid(5, -1, 10), std::invalid_argument);
}

}  // namespace
}  // namespace pendula::lab

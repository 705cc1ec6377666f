// A continued branch drawn: the right and the left angle at the section against the
// followed parameter, one line for each section point of the orbit's cycle, solid where
// the orbit is stable and dashed where it is not, each bifurcation marked. Alone, or over
// the orbit diagram of a sweep of the same parameter.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "lab/figure/plot_figure.h"

namespace pendula::lab {

struct BranchRow {
  int branch = 0, period = 1, cycle = 0;
  double parameter = 0;
  double rightAngle = 0, leftAngle = 0;
  bool stable = false;
  int bifurcation = 0;  // the code of the CSV: 0 none, 1 fold, 2 branch point, 3 doubling, 4 torus
};

struct BranchFile {
  std::string parameter;  // the option name the "# parameter" line gives
  std::vector<BranchRow> rows;
};

// A CSV of `pendula continue`; throws std::runtime_error with one line naming the file
// and the line for a file that is none.
BranchFile readBranchCsv(const std::string& path);

// The branch's lines and marks added to a figure of two panels (the right angle, then
// the left one, against the parameter), as an orbit diagram of a sweep is.
void addBranch(const BranchFile& branch, Figure& figure);

// The branch alone, in panels of its own.
Figure branchFigure(const BranchFile& branch);

}  // namespace pendula::lab

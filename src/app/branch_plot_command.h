// `pendula plot branch FILE.csv|FILE.h5 [SWEEP]`: a continued branch drawn alone or over the
// orbit diagram of a sweep's file.
#pragma once

#include <string>
#include <vector>

namespace pendula {

struct BranchPlotOptions {
  const std::vector<std::string>* inputs =
      nullptr;  // the branch's CSV or HDF5 file, then a sweep's
  std::string output;
  std::string size;  // WIDTHxHEIGHT, or empty for the default
};

// Draws it; the exit status of plot: 0, 2 with one line for a bad request or input, 1 when
// the picture cannot be written.
int runBranchPlotCommand(const BranchPlotOptions& options);

}  // namespace pendula

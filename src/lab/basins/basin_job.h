// `pendula basins`: over a grid of two initial values (or any two values), which attractor
// each run reaches: the attractors found from the runs' section points, numbered in grid
// order, a CSV of the grid and a map with a colour for each.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "lab/sweep/run/sweep_processes.h"
#include "lab/sweep/sweep_job.h"

namespace pendula::lab {

struct BasinOptions {
  SweepOptions sweep;              // the grid, the fixed values, the model, --ignore, --threads, -q
  std::string sections = "64";     // section points each run is measured for
  std::string tolerance = "1e-3";  // how close two runs' cycles must be to be one attractor
  std::string output;              // FILE.csv
  std::optional<std::string> plot;  // FILE.png, .pdf or .svg
};

// Runs the basins; bad usage is one line and status 2, a file that cannot be written one
// line and status 1, a stop by SIGINT or SIGTERM 128 + the signal and no file.
// Under mpirun the ranks share the work; rank 0 writes the files and the lines.
int runBasins(const BasinOptions& options, std::ostream& errors, std::ostream& out);

// The same over the given processes.
int runBasinsOn(const BasinOptions& options, const SweepProcesses& processes, std::ostream& errors,
                std::ostream& out);

}  // namespace pendula::lab

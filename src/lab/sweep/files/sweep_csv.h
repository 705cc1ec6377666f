// A sweep's CSV file: a header, then one row per grid point in grid order.
#pragma once

#include <memory>
#include <string>

#include "lab/sweep/files/sweep_output.h"

namespace pendula::lab {

// "-": the CSV goes to standard output as the rows arrive.
inline constexpr const char* kStandardOutput = "-";

// In the named layout, "#" lines that name the run first (sweepCommentLines), then the
// header row. Columns: the varied values' names, then the measures' columns; an
// overflowed point has its varied values and empty measure fields. Throws SweepFileError.
std::unique_ptr<SweepWriter> openCsvSweepFile(const std::string& path,
                                              const SweepSettings& settings);

}  // namespace pendula::lab

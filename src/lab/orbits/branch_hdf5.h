// A continued branch as HDF5: the CSV's columns as one-dimensional datasets, for readers
// that take arrays (h5py, the HDF5 tools) rather than text; and read back for its picture.
#pragma once

#include <string>

#include "lab/orbits/branch_picture.h"
#include "lab/orbits/orbit_continuation.h"

namespace pendula::lab {

// True for a name ending in .h5 or .hdf5.
bool isHdf5FileName(const std::string& path);

// Layout: one dataset per CSV column, row for row: "branch", "period", "cycle" and
// "bifurcation" (int64), "stable" (uint8), "parameter", "right_angle", "right_velocity",
// "left_angle", "left_velocity" and "multiplier1_real" ... "multiplier4_imag" (float64,
// the same doubles the CSV prints), each with a "units" text attribute. Root attributes:
// "program", "model", "parameter" (the followed value's name), "from" and "to", each
// fixed value under its name with underscores ("right_friction") and "section_phase".
// The file is written under the atomic writer's temporary name and renamed when
// complete; objects carry no modification times, so the bytes depend on the inputs only.
// Returns an empty text, or one line saying why the file was not written.
std::string writeBranchHdf5(const std::string& path, const ContinuationSettings& settings,
                            const ContinuationOutcome& outcome);

// The branch of such a file, the rows as readBranchCsv gives them from the CSV of the
// same run; throws std::runtime_error with one line naming the file for a file that is
// none, a cut one or one of more rows than a branch holds.
BranchFile readBranchHdf5(const std::string& path);

}  // namespace pendula::lab

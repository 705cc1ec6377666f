// A sweep's HDF5 file: one dataset per measure column over the grid's shape, the grid's
// axes and the fixed values as attributes.
#pragma once

#include <memory>
#include <string>

#include "lab/sweep/files/sweep_output.h"

namespace pendula::lab {

// Layout, readable by h5py and the HDF5 tools:
// - root attributes: "axes" (the varied values' names, in dimension order); for each
//   fixed value of the ten a float attribute of its name ("coupling"); for each varied
//   one "<name>_from" and "<name>_to" (double) and "<name>_count"; "ignore", "store",
//   "points" and "overflowed" (the last two written at finish);
// - for each varied value a float32 dataset of its name holding its grid values;
// - one dataset per measure column over the grid's shape (COUNT, or COUNT1 x COUNT2, the
//   last axis fastest), float64 for "lyapunov" and the spectrum's "lyapunov1" to "lyapunov4" and
//   "kaplan_yorke", float32 otherwise; a motion dataset
//   holds 0 for oscillating and 1 for rotating; an overflowed point is NaN everywhere;
// - "point_overflowed" (uint8 over the grid's shape): 1 where the run overflowed;
// - with the section measure, "section_start" and "section_count" (int64 over the grid's
//   shape): the rows of each point's section points in the one-dimensional datasets
//   "section_step" (int64), "section_time", "section_right_angle",
//   "section_right_velocity", "section_left_angle" and "section_left_velocity"
//   (float32), angles wrapped to (-pi, pi]; "sections" (0 for a count of steps) and
//   "section_phase" as attributes.
// The file is written under the atomic writer's temporary name and renamed at commit;
// objects carry no modification times, so the bytes depend on the inputs only.
std::unique_ptr<SweepWriter> openHdf5SweepFile(const std::string& path,
                                               const SweepSettings& settings);

}  // namespace pendula::lab

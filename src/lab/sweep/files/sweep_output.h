// What a sweep's output files hold: the columns of the varied values and the measures,
// and the writer interface the CSV and HDF5 files share.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "lab/sweep/run/sweep_runner.h"

namespace pendula::lab {

// A file could not be written; the message names the file.
struct SweepFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class ColumnKind { Float, Double, Motion };

// One measured quantity of a grid point, as a column of the CSV and a dataset of HDF5.
struct MeasureColumn {
  std::string name;
  ColumnKind kind;
  // The value of a point that did not overflow; a Motion column gives 0 (oscillating)
  // or 1 (rotating).
  double (*value)(const PointResult& result);
};

// The columns of the section measure, after the point's own columns: one row for each
// section point.
inline constexpr const char* kSectionColumns[] = {"section_step",        "section_time",
                                                  "section_right_angle", "section_right_velocity",
                                                  "section_left_angle",  "section_left_velocity"};

// The columns of the chosen measures, in a fixed order; the angle ranges are floats in
// the program model and doubles in the ode model.
std::vector<MeasureColumn> measureColumns(const SweepMeasures& measures,
                                          LabModel model = LabModel::Program);

// The text of a motion column's value.
const char* motionText(double value);

class SweepWriter {
 public:
  virtual ~SweepWriter() = default;
  // The results of points first ... first + results.size() - 1, in grid order.
  virtual void write(std::int64_t first, std::span<const PointResult> results) = 0;
  // Completes the file in its temporary file, synced; throws SweepFileError.
  virtual void finish(const SweepSummary& summary) = 0;
  // Where the finished file can be read before commit: its temporary file, or its name
  // when it is written in place (a device or a FIFO).
  virtual std::string finishedPath() const = 0;
  // Renames the finished file over its name; throws SweepFileError.
  virtual void commit() = 0;
};

// The writer the name's extension asks for: ".csv" (or "-", standard output) or ".h5" /
// ".hdf5". Throws
// SweepUsageError for another extension and SweepFileError when the file cannot be
// opened; nothing is left under the name until commit.
std::unique_ptr<SweepWriter> openSweepWriter(const std::string& path,
                                             const SweepSettings& settings);

// Whether openSweepWriter knows the extension of `path`.
bool knownSweepExtension(const std::string& path);

}  // namespace pendula::lab

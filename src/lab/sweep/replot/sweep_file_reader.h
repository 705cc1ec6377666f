// Reading a sweep's output back: the run its file names and its points in grid order, so
// that its picture is drawn again without running the sweep.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "lab/sweep/run/sweep_runner.h"

namespace pendula::lab {

// A file that is no sweep's output, or one cut or changed; the message names the file
// and, where there is one, the line.
struct SweepReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class SweepFileReader {
 public:
  virtual ~SweepFileReader() = default;
  // The run as the file names it: the model, the grid, the fixed values and the
  // measures. A file that does not name all of it (written before files named their
  // run) gives what its columns or attributes show.
  virtual const SweepSettings& settings() const = 0;
  // Whether the file named its fixed values and model, not only its columns.
  virtual bool named() const = 0;
  // Hands every point's results to `sink` in grid order, in blocks; a point's measures
  // are those the file holds (the angle ranges, the Lyapunov exponent, the period, the
  // section points' angles), an overflowed point marked as such. Throws SweepReadError.
  virtual void readPoints(const ResultSink& sink) = 0;
};

// The reader of a sweep's .csv, .h5 or .hdf5 file; throws SweepReadError when the file
// cannot be read or is not a sweep's. A CSV that does not name its run is read as of
// `unnamedModel` (the ode model's, the lab's default, when absent).
std::unique_ptr<SweepFileReader> openSweepFile(const std::string& path,
                                               std::optional<LabModel> unnamedModel = {});

// A CSV's reader; an HDF5 file's reader.
std::unique_ptr<SweepFileReader> openSweepCsv(const std::string& path,
                                              std::optional<LabModel> unnamedModel = {});
std::unique_ptr<SweepFileReader> openSweepHdf5(const std::string& path);

}  // namespace pendula::lab

// A sweep's checkpoint file: the finished grid points of a sweep, kept as it runs, so
// that the same sweep started again goes on where it stopped.
//
// The file starts with a text header naming everything the results depend on (the grid
// rule's exact values, every fixed value's bits, the counts and the measures), then
// holds records appended in grid order: the first point, the number of points, the
// length and SHA-256 of the results' bytes, and the bytes. A record cut short by a
// crash or a full disk is dropped on reading, with everything after it; so is one whose
// length passes the file's end, whose points pass the grid's or whose values no run of
// this sweep can give.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lab/sweep/run/sweep_runner.h"

namespace pendula::lab {

class SweepCheckpoint {
 public:
  // Opens `path` for `settings`: an existing checkpoint of the same sweep gives its
  // points back (resumed()), an absent file is created with the header. Throws
  // SweepUsageError when the file is no checkpoint or one of another sweep (the file
  // is left as it is), SweepFileError when it cannot be read or written.
  SweepCheckpoint(const std::string& path, const SweepSettings& settings,
                  std::chrono::seconds every);
  ~SweepCheckpoint();
  SweepCheckpoint(const SweepCheckpoint&) = delete;
  SweepCheckpoint& operator=(const SweepCheckpoint&) = delete;

  // The finished points read back, from point 0 on.
  const std::vector<PointResult>& resumed() const { return resumed_; }
  std::int64_t resumedPoints() const { return static_cast<std::int64_t>(resumed_.size()); }
  // Frees the points read back once they are passed on.
  void forgetResumed() { std::vector<PointResult>().swap(resumed_); }

  // Takes the next results in grid order; they reach the file when `every` has passed
  // since the last record, or at keep().
  void add(std::span<const PointResult> results);
  // Writes what add took and has not written yet; throws SweepFileError.
  void keep();
  // The points the file holds.
  std::int64_t keptPoints() const { return kept_; }
  // The sweep is complete and its output written: the checkpoint is no longer needed.
  void remove();

  // The header text that names a sweep; another sweep has another text.
  static std::string identity(const SweepSettings& settings);

 private:
  void appendRecord();

  std::string path_;
  std::chrono::seconds every_;
  std::chrono::steady_clock::time_point lastKept_;
  int fd_ = -1;
  std::int64_t kept_ = 0;
  std::vector<PointResult> resumed_;
  std::vector<PointResult> pending_;
};

}  // namespace pendula::lab

// Reading the series that `pendula plot` draws: the CSV files of `collect` and the
// `.dat` angle files of the save dialog, with one clear line for every fault.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lab/base/run_header.h"

namespace pendula::lab {

// The columns of one CSV of `collect`: one entry per row, in file order.
struct Trajectory {
  std::vector<std::int64_t> step;
  std::vector<float> time;
  std::vector<float> rightAngle;
  std::vector<float> rightVelocity;
  std::vector<float> leftAngle;
  std::vector<float> leftVelocity;
  std::size_t size() const { return step.size(); }
};

// The angles of one `.dat` file: eight printed forms a line, in sample order.
struct AngleSeries {
  std::vector<float> angle;
};

// The outcome of a read: the data, or one line naming the file (and the line) and
// what is wrong with it.
template <typename T>
struct ReadResult {
  std::optional<T> data;
  std::string error;
};

// The header row that `collect` writes first.
inline constexpr const char* kCollectHeader =
    "step,time,right_angle,right_velocity,left_angle,left_velocity";

// One input file as read: the series of a CSV of `collect` (with its run header when it
// has one) or of a .dat file.
struct SeriesFile {
  std::optional<Trajectory> trajectory;
  std::optional<AngleSeries> angles;
  std::optional<RunHeader> header;
};

// Reads a CSV of `collect` or a `.dat` file, told apart by the first line that is not a
// comment: a CSV's header row has commas, and no line of a `.dat` file has one. Comment
// lines ('#' first) before the header row are the run header (lab/base/run_header.h).
// The file is opened and read once, so a pipe serves too. `interrupted`, when given, is
// asked now and then and after a read a signal interrupted: when it says so, the read
// ends with an error that the caller replaces by its report of the stop.
ReadResult<SeriesFile> readSeriesFile(const std::string& path, bool (*interrupted)() = nullptr);

// Reads a CSV of `collect` (with or without `--section`). Its header row names the
// columns (any order, every one of the six present); every row holds one finite number
// for each.
ReadResult<Trajectory> readCollectCsv(const std::string& path);

// Reads a `.dat` file of angles. Every item must be a finite number.
ReadResult<AngleSeries> readAngleFile(const std::string& path);

}  // namespace pendula::lab

// The grid of a sweep: one or two varied values, each over COUNT points from FROM to
// TO or over a list of values, and the checks that refuse a grid before anything runs or
// is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lab/sweep/run/sweep_values.h"

namespace pendula::lab {

inline constexpr std::int64_t kMaxGridPoints = 100'000'000;

// One varied value: point i is FROM + i * (TO - FROM) / (COUNT - 1), computed in double
// and, in the program model, stored as a float (FROM alone when COUNT is 1); or, for a
// list V1,V2,..., the i-th value as the model stores it (FROM and TO are then the first
// and the last).
struct GridAxis {
  SweepValue value = SweepValue::DriveAmplitude;
  double from = 0;
  double to = 0;
  std::int64_t count = 0;
  LabModel model = LabModel::Program;
  std::vector<double> list{};  // the values of a list as read; empty for FROM:TO:COUNT
  std::string text{};          // NAME=... as given to --vary
  double at(std::int64_t i) const;
  // The lowest and the highest value of the axis.
  double lowest() const;
  double highest() const;
  // Whether the values step evenly from the first to the last, as FROM:TO:COUNT does.
  bool even() const { return list.empty(); }
};

// The points of a sweep in grid order: the last axis varies fastest.
struct SweepGrid {
  std::vector<GridAxis> axes;

  std::int64_t points() const;
  // The axis positions of point `index`, one per axis.
  std::vector<std::int64_t> position(std::int64_t index) const;
  // `base` with the varied values of point `index`.
  SweepInputs inputsAt(const SweepInputs& base, std::int64_t index) const;
  // The largest value `value` takes at any point: the highest of its axis, or its
  // value in `base` when it is not varied.
  double largest(const SweepInputs& base, SweepValue value) const;
};

// NAME=FROM:TO:COUNT or NAME=V1,V2,... (one value or more) as given to --vary; throws
// SweepUsageError for an unknown name, a malformed text, a COUNT below 1 or above the
// point limit, or COUNT 1 with TO other than FROM. The numbers are read as `model` reads
// them; a list's values are stored as the model stores a value.
GridAxis parseVary(const std::string& text, LabModel model = LabModel::Program);

// Refuses with SweepUsageError: no axis or more than two, one value varied twice, more
// than kMaxGridPoints points, FROM = TO (as stored floats) over two points or more, and
// any grid point outside its value's range or the float range.
void checkGrid(const SweepGrid& grid);

}  // namespace pendula::lab

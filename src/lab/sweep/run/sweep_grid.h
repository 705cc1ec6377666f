// The grid of a sweep: one or two varied values, each over COUNT points from FROM to
// TO, and the checks that refuse a grid before anything runs or is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lab/sweep/run/sweep_values.h"

namespace pendula::lab {

inline constexpr std::int64_t kMaxGridPoints = 100'000'000;

// One varied value: point i is FROM + i * (TO - FROM) / (COUNT - 1), computed in double
// and, in the program model, stored as a float.
struct GridAxis {
  SweepValue value = SweepValue::DriveAmplitude;
  double from = 0;
  double to = 0;
  std::int64_t count = 0;
  LabModel model = LabModel::Program;
  double at(std::int64_t i) const;
};

// The points of a sweep in grid order: the last axis varies fastest.
struct SweepGrid {
  std::vector<GridAxis> axes;

  std::int64_t points() const;
  // The axis positions of point `index`, one per axis.
  std::vector<std::int64_t> position(std::int64_t index) const;
  // `base` with the varied values of point `index`.
  SweepInputs inputsAt(const SweepInputs& base, std::int64_t index) const;
  // The largest value `value` takes at any point: an end of its axis (the axes are
  // linear), or its value in `base` when it is not varied.
  double largest(const SweepInputs& base, SweepValue value) const;
};

// NAME=FROM:TO:COUNT as given to --vary; throws SweepUsageError for an unknown name, a
// malformed text or a COUNT below 2 or above the point limit.
// FROM and TO are read as `model` reads numbers.
GridAxis parseVary(const std::string& text, LabModel model = LabModel::Program);

// Refuses with SweepUsageError: no axis or more than two, one value varied twice, more
// than kMaxGridPoints points, FROM = TO (as stored floats), and any grid point outside
// its value's range or the float range.
void checkGrid(const SweepGrid& grid);

}  // namespace pendula::lab

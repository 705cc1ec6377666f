// One area of the analysis panel as counts per cell: the wrapped angle (-pi, pi] across,
// the velocity down from +range at the top to -range at the bottom, one layer of counts
// for each pendulum. Its storage is fixed however many points arrive; the velocity range
// starts small and doubles whenever a point falls outside it, merging pairs of rows, so
// the picture holds every point seen and changes scale only when it must.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pendula {

enum class Pendulum { Right = 0, Left = 1 };

class DensityArea {
 public:
  // The cells across and down; the rows are a multiple of 4, so that a doubled range's
  // rows are pairs of the old ones in the middle half.
  static constexpr int kColumns = 196;
  static constexpr int kRows = 192;
  // The velocity range's first and last half-widths: powers of two, so that the tick
  // labels stay short and exact. Points beyond the last range sit on its edge.
  static constexpr int kFirstRangeExponent = -2;
  static constexpr int kLastRangeExponent = 99;

  DensityArea();

  // Empties both layers and goes back to the first range.
  void clear();
  // One point of `which`; `angle` is wrapped to (-pi, pi] here. A point that is not
  // finite is not counted.
  void add(Pendulum which, float angle, float velocity);

  // The velocity shown runs from -velocityRange() to +velocityRange().
  double velocityRange() const;
  int rangeExponent() const { return exponent_; }
  // The cell a point falls into, with the range as it is now (velocities beyond it on
  // the edge).
  int columnOf(float wrappedAngle) const;
  int rowOf(float velocity) const;

  std::uint32_t count(Pendulum which, int column, int row) const {
    return counts_[layer(which) + static_cast<std::size_t>(row) * kColumns + column];
  }
  // The largest count of any cell of either layer.
  std::uint32_t most() const { return most_; }
  // Points counted since the last clear.
  std::uint64_t points() const { return points_; }
  // Changes with every point and every clear.
  std::uint64_t version() const { return version_; }
  // The bytes this area holds; it does not grow with the points.
  std::size_t storageBytes() const;

 private:
  static std::size_t layer(Pendulum which) {
    return static_cast<std::size_t>(which) * kColumns * kRows;
  }
  void doubleRange();

  std::vector<std::uint32_t> counts_;
  int exponent_ = kFirstRangeExponent;
  std::uint32_t most_ = 0;
  std::uint64_t points_ = 0;
  std::uint64_t version_ = 0;
};

// `angle` wrapped to (-pi, pi].
float wrappedAngle(float angle);

// How strongly a cell with `count` points is drawn when the fullest holds `most`: 0 for
// an empty cell, from 0.4 for a single point up to 1 for the fullest, on a log scale (as
// the sweep's orbit diagram shades its points), so that a dense cloud shows its structure
// instead of a solid block.
float densityStrength(std::uint32_t count, std::uint32_t most);

// The tick label of velocity 2^exponent (negative: of its negation), at most five
// characters: "0.25", "16", "-8192", "2^14", "-2^99".
std::string velocityLabel(int exponent, bool negative);

}  // namespace pendula

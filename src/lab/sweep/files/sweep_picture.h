// The picture of a sweep, gathered from its results as they arrive: an orbit diagram,
// the curves of the Lyapunov exponent and the period, or a map over two values.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lab/figure/plot_figure.h"
#include "lab/sweep/run/sweep_runner.h"

namespace pendula::lab {

// What the picture shows follows from the grid and the measures:
// - one --vary with `section`: the orbit diagram, the wrapped right and left angles of
//   every section point against the varied value, one panel each, shaded darker where
//   points crowd;
// - one --vary without it: the Lyapunov exponent and the period against the value,
//   one panel each when both are measured;
// - two --vary: a map over the first value (across) and the second (up) of the
//   Lyapunov exponent (a diverging scale centred on 0, symmetric limits), else of the
//   period (a colour per period, grey for none found), else of the right pendulum's
//   motion (`range`), with a colour bar.
// Overflowed grid points are black: marks under the data, or cells of the map.
class SweepPicture {
 public:
  // Checks that `path` ends in .png, .pdf or .svg and that the measures make a picture
  // of this grid; throws SweepUsageError with the one line to show.
  SweepPicture(const std::string& path, const SweepSettings& settings);

  // The results of points first ... first + results.size() - 1, in grid order.
  void add(std::int64_t first, std::span<const PointResult> results);

  // The picture of the points added so far.
  Figure figure() const;

  // Renders the picture and writes it to `path` (its extension gives the format) in one
  // atomic step; throws SweepFileError naming the file, an old file staying as it was.
  // Draws once: the orbit diagram's points move into the picture.
  void draw(const std::string& path);

 private:
  enum class Kind { Orbit, Curves, Map };
  enum class Quantity { Lyapunov, Period, Motion };

  Figure build(PointSeries right, PointSeries left) const;
  Figure orbitFigure(PointSeries right, PointSeries left) const;
  Figure curvesFigure() const;
  Figure mapFigure() const;
  std::string subtitle(bool marks) const;
  // Grows the per-point stores to hold point `end - 1`.
  void reach(std::int64_t end);

  SweepSettings settings_;
  Kind kind_ = Kind::Map;
  Quantity quantity_ = Quantity::Lyapunov;  // of a map
  std::int64_t points_ = 0;                 // added so far
  std::int64_t overflowed_ = 0;
  // Orbit diagram: a float pair per section point, and the overflowed values.
  PointSeries right_;
  PointSeries left_;
  std::vector<float> overflowedAt_;
  // Curves and maps: one double per grid point, NaN where it overflowed.
  std::vector<double> lyapunov_;
  std::vector<double> period_;
  std::vector<double> motion_;  // 0 oscillating, 1 rotating
};

}  // namespace pendula::lab

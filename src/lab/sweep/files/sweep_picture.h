// The picture of a sweep, gathered from its results as they arrive: an orbit diagram,
// the curves of the Lyapunov exponent and the period, or a map over two values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lab/figure/plot_figure.h"
#include "lab/figure/point_counts.h"
#include "lab/sweep/files/sweep_exponents_picture.h"
#include "lab/sweep/run/sweep_runner.h"

namespace pendula::lab {

// What the picture shows follows from the grid and the measures:
// - one --vary with `section`: the orbit diagram, the wrapped right and left angles of
//   every section point against the varied value, one panel each, shaded darker where
//   points crowd; a sweep followed both ways adds its down pass in colours of its own;
// - one --vary without it: the Lyapunov exponent and the period against the value,
//   one panel each when both are measured; else the Lyapunov spectrum, its four
//   exponents in one panel and the Kaplan-Yorke dimension in another;
// - two --vary: a map over the first value (across) and the second (up) of the
//   Lyapunov exponent (a diverging scale centred on 0, symmetric limits), else of the
//   period (a colour per period, grey for none found), else of the right pendulum's
//   motion (`range`), else of the spectrum's largest exponent (as the Lyapunov
//   exponent's), with a colour bar; or of the Kaplan-Yorke dimension (a sequential
//   scale from 0 to 4) when chosen.
// Overflowed grid points are black: marks under the data, or cells of the map.
// What a picture may choose beyond the grid and the measures.
struct SweepPictureChoice {
  std::optional<PictureSize> size;  // the format's default size when absent
  // The measure shown: "section" (the orbit diagram), "lyapunov" or "period" (one curve
  // or the map of it), "range" (the map of the motion), "spectrum" (the exponents' and
  // the dimension's curves, or the map of the largest exponent) or "kaplan-yorke" (the
  // dimension's curve or map); empty for the default choice.
  std::string measure;
  // The colour scale of a Lyapunov map, or the value range of a Lyapunov curve or of the
  // spectrum's exponents; ± the largest magnitude (a map's) or the values' own range
  // when absent.
  std::optional<AxisRange> limits;
};

class SweepPicture {
 public:
  // Checks that `path` ends in .png, .pdf or .svg and that the measures make a picture
  // of this grid (and the choice one of them); throws SweepUsageError with the one line
  // to show. The orbit diagram counts its points per pixel for the picture of that
  // format and size as they arrive, so its memory is the picture's, not the points'.
  SweepPicture(const std::string& path, const SweepSettings& settings,
               const SweepPictureChoice& choice = {});

  // The results of points first ... first + results.size() - 1, in grid order.
  void add(std::int64_t first, std::span<const PointResult> results);

  // The picture of the points added so far, to be rendered in the format and size
  // given at construction.
  Figure figure() const;

  PictureFormat format() const { return format_; }
  PictureSize size() const { return size_; }

  // Renders the picture and writes it to `path` in one atomic step; throws
  // SweepFileError naming the file, an old file staying as it was.
  void draw(const std::string& path) const;

 private:
  enum class Kind { Orbit, Curves, Exponents, Map };
  enum class Quantity { Lyapunov, Period, Motion, Dimension };

  // An orbit panel without its points: the right (0) or left (1) angle, with room for
  // the overflow marks or without.
  Panel orbitPanel(int which, bool marks) const;
  Figure orbitFigure() const;
  void makeOrbitCounts();
  Figure curvesFigure() const;
  Figure mapFigure() const;
  std::string subtitle(bool marks) const;
  // Grows the per-point stores to hold point `end - 1`.
  void reach(std::int64_t end);

  SweepSettings settings_;
  PictureFormat format_ = PictureFormat::Png;
  PictureSize size_;
  std::optional<AxisRange> limits_;
  Kind kind_ = Kind::Map;
  Quantity quantity_ = Quantity::Lyapunov;          // of a map
  bool showLyapunov_ = false, showPeriod_ = false;  // the curves' panels
  bool showExponents_ = false;                      // beside the dimension's panel
  bool largestFromSpectrum_ = false;                // the map of the spectrum's largest
  std::int64_t points_ = 0;                         // added so far
  std::int64_t overflowed_ = 0;
  // Orbit diagram: the section points of each panel counted per pixel, over the panel
  // without the overflow marks' room [0] and with it [1] (whether a point overflows is
  // known at the end), made with the first points (none before: an empty diagram); and
  // the overflowed values; [0] the grid's points, [1] the down pass of a sweep followed
  // both ways.
  std::shared_ptr<PointCounts> orbitCounts_[2][2][2];
  std::vector<float> overflowedAt_;
  // Curves and maps: one double per grid point, NaN where it overflowed.
  std::vector<double> lyapunov_;
  std::vector<double> period_;
  std::vector<double> motion_;  // 0 oscillating, 1 rotating
  ExponentValues spectrum_;     // the spectrum's curves; the dimension of its map
};

}  // namespace pendula::lab

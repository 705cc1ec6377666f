// The Lyapunov spectrum's curves: four exponents and the Kaplan-Yorke dimension.
#include "lab/sweep/files/sweep_exponents_picture.h"

#include <algorithm>

#include "lab/sweep/files/sweep_picture_parts.h"

namespace pendula::lab {

namespace {

// Four colours that stay apart for colour-blind readers.
constexpr DataColour kExponentColours[4] = {DataColour::Blue, DataColour::Vermillion,
                                            DataColour::Green, DataColour::Purple};

// The range of all four exponents and of 0, so that the zero line always shows.
AxisRange exponentRange(const ExponentValues& values) {
  // Starting from 0 also leaves one finite value to build a range from when every point overflowed
  // and all exponents are NaN.
  std::vector<double> all = {0.0};
  for (const std::vector<double>& exponent : values.exponents) {
    all.insert(all.end(), exponent.begin(), exponent.end());
  }
  return finiteRange(all);
}

}  // namespace

Figure exponentCurvesFigure(const GridAxis& axis, const ExponentValues& values,
                            const ExponentCurves& curves) {
  Figure figure;
  figure.title = std::string(curves.exponents ? "Lyapunov spectrum" : "Kaplan-Yorke dimension") +
                 " against " + valueName(axis.value);
  figure.subtitle = curves.subtitle;
  // The caller's count may pass the axis's, so it is capped at the number of values there are.
  const std::int64_t shown = std::min<std::int64_t>(curves.shown, axis.count);
  // An overflowed point is NaN in the dimension as in the exponents, so this one list serves both
  // panels. The dimension values must therefore be filled even when their panel is off.
  const std::vector<float> overflowedAt = overflowedValues(axis, values.dimension, shown);
  if (curves.exponents) {
    std::vector<PointSeries> lines;
    for (int k = 0; k < 4; ++k) {
      PointSeries line = curveOf(axis, values.exponents[k], true);
      line.label = "λ" + std::to_string(k + 1);
      line.colour = kExponentColours[k];
      lines.push_back(std::move(line));
    }
    Panel panel = curvesPanel(axis, "Lyapunov exponents (1/time)",
                              curves.limits ? *curves.limits : exponentRange(values),
                              std::move(lines), overflowedAt);
    LineSeries zero;
    zero.colour = DataColour::Black;
    zero.dashed = true;
    // The zero line needs just two points, at the ends of the x range that curvesPanel has set; it
    // has to be built after the panel and before the panel is moved into the figure.
    zero.x = {static_cast<float>(panel.xRange->min), static_cast<float>(panel.xRange->max)};
    zero.y = {0.0f, 0.0f};
    panel.lines.push_back(std::move(zero));
    figure.panels.push_back(std::move(panel));
  }
  if (curves.dimension) {
    // The dimension of four exponents lies from 0 to 4; the margin of 0.1 keeps a curve at either
    // end off the panel's edge.
    figure.panels.push_back(curvesPanel(axis, "Kaplan-Yorke dimension", {-0.1, 4.1},
                                        {curveOf(axis, values.dimension, true)}, overflowedAt));
  }
  return figure;
}

}  // namespace pendula::lab

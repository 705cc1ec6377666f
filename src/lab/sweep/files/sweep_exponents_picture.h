// The curves of the Lyapunov spectrum of a sweep over one value: the four exponents in
// one panel, the Kaplan-Yorke dimension in another.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lab/figure/plot_figure.h"
#include "lab/sweep/run/sweep_grid.h"

namespace pendula::lab {

// One value per grid point, NaN where the point overflowed.
struct ExponentValues {
  std::array<std::vector<double>, 4> exponents;  // the largest first
  std::vector<double> dimension;                 // Kaplan-Yorke
};

// What the figure shows and says besides the values.
struct ExponentCurves {
  bool exponents = true;  // the panel of the four exponents
  bool dimension = true;  // the panel of the dimension
  // The exponents' value range; the values' own, 0 included, when absent.
  std::optional<AxisRange> limits;
  std::int64_t shown = 0;  // points added so far
  std::string subtitle;
};

// The exponents against the varied value, a colour and a legend entry each (λ1 the
// largest), over a dashed line at 0; the dimension against it from 0 to 4. Each panel
// marks the overflowed points in a black row under its data.
Figure exponentCurvesFigure(const GridAxis& axis, const ExponentValues& values,
                            const ExponentCurves& curves);

}  // namespace pendula::lab

// From the series read to the Figure of each kind of picture.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lab/figure/plot_figure.h"
#include "lab/plot/plot_request.h"
#include "lab/plot/series_input.h"

namespace pendula::lab {

// One input file as read: a CSV of collect or a .dat file of angles.
struct LoadedInput {
  std::string name;
  std::optional<Trajectory> trajectory;
  std::optional<AngleSeries> angles;
};

struct FigureResult {
  std::optional<Figure> figure;
  std::string error;  // one line naming the file, when the data cannot make this kind
};

FigureResult buildFigure(const PlotRequest& request, const std::vector<LoadedInput>& inputs);

// The title says what the picture shows and of which files; the subtitle names the
// parameters that differ from their start-up values.
void setTitle(Figure& figure, const std::string& what, const PlotRequest& request);

}  // namespace pendula::lab

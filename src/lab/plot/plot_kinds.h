// From the series read to the Figure of each kind of picture.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lab/figure/plot_figure.h"
#include "lab/plot/plot_request.h"
#include "lab/plot/plot_values.h"
#include "lab/plot/series_input.h"

namespace pendula::lab {

// One input file as read: a CSV of collect or a .dat file of angles, and the run's
// values it is drawn with.
struct LoadedInput {
  std::string name;
  std::optional<Trajectory> trajectory;
  std::optional<AngleSeries> angles;
  InputValues values;
};

struct FigureResult {
  std::optional<Figure> figure;
  std::string error;  // one line naming the file, when the data cannot make this kind
};

FigureResult buildFigure(const PlotRequest& request, const std::vector<LoadedInput>& inputs);

// The kinds drawn in files of their own.
FigureResult spectrumFigure(const PlotRequest& request, const std::vector<LoadedInput>& inputs);
FigureResult energyFigure(const PlotRequest& request, const std::vector<LoadedInput>& inputs);

}  // namespace pendula::lab

// `pendula plot orbit|map|curve FILE`: a sweep's picture drawn again from its CSV or
// HDF5 file, the same picture as `sweep --plot` gave, in another size, of another
// measure or with other colour limits.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "lab/figure/plot_figure.h"

namespace pendula::lab {

struct SweepPlotRequest {
  std::string kind;  // "orbit", "map" or "curve"
  std::string input;
  std::string output;  // .png, .pdf or .svg
  std::optional<PictureSize> size;
  std::string measure;                // empty: as sweep --plot chooses
  std::optional<std::string> limits;  // LOW:HIGH of the Lyapunov exponent's scale
  std::optional<std::string> model;   // of a CSV that does not name its run
};

// Whether `kind` is a picture of a sweep's file.
bool isSweepPlotKind(const std::string& kind);

// The picture's figure as runSweepPlot would draw it (request.output names only its
// format); throws SweepUsageError or SweepReadError with the one line.
Figure sweepPlotFigure(const SweepPlotRequest& request);

// Reads the file, draws the picture and writes it in one atomic step. Returns 0; 2 with
// one line on `errors` for a bad request or a file that is not a sweep's (nothing is
// written); 1 when the picture cannot be written.
int runSweepPlot(const SweepPlotRequest& request, std::ostream& errors);

}  // namespace pendula::lab

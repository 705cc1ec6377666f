// `pendula plot` from its request to the picture file: read, build, render, write.
#pragma once

#include <ostream>
#include <string>

#include "lab/plot/plot_request.h"
#include "main/pendulum_model.h"

namespace pendula::lab {

// Exit statuses of the lab's commands.
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitIoFailure = 1;

// Makes the picture. Returns 0, 2 for bad usage or bad input (a missing file, a file in
// the wrong format, missing columns, an empty series, a short spectrum, non-finite
// values, values beyond what a picture can draw), 1 when the picture cannot be written
// and 128 + the signal after SIGINT or SIGTERM; the one-line reason goes to `err`. On
// any failure no file is left under the output name and an old one stays as it was.
// After a picture, one note per input names the start-up values it was drawn with
// because nothing named the run's own.
int runPlot(const PlotRequest& request, std::ostream& err);

// The picture of a run `collect` has just written: `kind` is Time or Section, `input`
// its CSV (or a .dat file), `params` the run's parameters (they win over the CSV's
// header, as plot's options do) and `model` the model named in the subtitle ("" for the
// CSV's). Same statuses as runPlot.
int plotCollectedRun(const std::string& input, PlotKind kind, const std::string& output,
                     const PendulumParams& params, std::ostream& err,
                     const std::string& model = "");

}  // namespace pendula::lab

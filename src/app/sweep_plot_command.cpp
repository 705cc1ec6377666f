// `pendula plot orbit|map|curve FILE -o PICTURE`: one sweep's file, its picture again.
#include "app/sweep_plot_command.h"

#include <iostream>

#include "lab/base/lab_errors.h"
#include "lab/sweep/replot/sweep_replot.h"

namespace pendula {

bool isSweepPlotKind(const std::string& kind) { return lab::isSweepPlotKind(kind); }

int runSweepPlotCommand(const SweepPlotOptions& options) {
  if (options.inputs == nullptr || options.inputs->size() != 1) {
    std::cerr << "Pendula: plot " << options.kind
              << " draws one sweep's file (.csv, .h5 or .hdf5)\n";
    return lab::kLabUsage;
  }
  lab::SweepPlotRequest request;
  request.kind = options.kind;
  request.input = options.inputs->front();
  request.output = options.output;
  request.measure = options.measure;
  request.limits = options.limits;
  if (!options.model.empty()) request.model = options.model;
  if (!options.size.empty()) {
    request.size = lab::pictureSizeNamed(options.size);
    if (!request.size) {
      std::cerr << "Pendula: --size \"" << options.size
                << "\": give WIDTHxHEIGHT, each from 100 to 10000\n";
      return lab::kLabUsage;
    }
  }
  return lab::runSweepPlot(request, std::cerr);
}

}  // namespace pendula

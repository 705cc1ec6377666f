// Runs a plot request: the output name is proved first, then every input is read in
// full, the figure built and rendered in memory, and the file written in one atomic step.
#include "lab/plot/plot_run.h"

#include <cstring>

#include "lab/figure/plot_render.h"
#include "lab/plot/plot_kinds.h"
#include "services/files/atomic_output.h"

namespace pendula::lab {

std::optional<PlotKind> plotKindNamed(const std::string& name) {
  if (name == "time") return PlotKind::Time;
  if (name == "phase") return PlotKind::Phase;
  if (name == "section") return PlotKind::Section;
  if (name == "spectrum") return PlotKind::Spectrum;
  if (name == "energy") return PlotKind::Energy;
  return std::nullopt;
}

int runPlot(const PlotRequest& request, std::ostream& err) {
  const char* prefix = "Pendula: ";
  const std::optional<PictureFormat> format = formatOfFileName(request.output);
  if (!format) {
    err << prefix << request.output << ": the picture's name must end in .png, .pdf or .svg\n";
    return kExitBadInput;
  }
  if (request.inputs.empty()) {
    err << prefix << "no input: give a CSV of collect or .dat files\n";
    return kExitBadInput;
  }
  AtomicOutput output;
  if (const int error = output.open(request.output); error != 0) {
    err << prefix << request.output << ": cannot write: " << std::strerror(error) << "\n";
    return kExitIoFailure;
  }

  std::vector<LoadedInput> inputs;
  for (const std::string& name : request.inputs) {
    LoadedInput input;
    input.name = name;
    std::string error;
    if (looksLikeCsv(name)) {
      ReadResult<Trajectory> read = readCollectCsv(name);
      input.trajectory = std::move(read.data);
      error = read.error;
    } else {
      ReadResult<AngleSeries> read = readAngleFile(name);
      input.angles = std::move(read.data);
      error = read.error;
    }
    if (!error.empty()) {
      err << prefix << error << "\n";
      return kExitBadInput;
    }
    inputs.push_back(std::move(input));
  }

  FigureResult figure = buildFigure(request, inputs);
  inputs.clear();
  if (!figure.figure) {
    err << prefix << figure.error << "\n";
    return kExitBadInput;
  }
  const PictureSize size = request.size.value_or(defaultSize(*format));
  RenderResult picture = renderFigure(*figure.figure, *format, size);
  if (!picture.error.empty()) {
    err << prefix << picture.error << "\n";
    return kExitBadInput;
  }
  int error = output.write(picture.bytes);
  if (error == 0) error = output.commit();
  if (error != 0) {
    output.abandon();
    err << prefix << request.output << ": cannot write: " << std::strerror(error) << "\n";
    return kExitIoFailure;
  }
  return 0;
}

int plotCollectedRun(const std::string& input, PlotKind kind, const std::string& output,
                     const PendulumParams& params, std::ostream& err, const std::string& model) {
  PlotRequest request;
  request.model = model;
  request.kind = kind;
  request.inputs = {input};
  request.output = output;
  request.params = params;
  return runPlot(request, err);
}

}  // namespace pendula::lab

// Runs a plot request: the output name is proved first, then every input is read in
// full, the figure built and rendered in memory, and the file written in one atomic step.
// SIGINT and SIGTERM stop it between these steps (and while an input is read), with
// the temporary file removed.
#include "lab/plot/plot_run.h"

#include <csignal>
#include <cstring>

#include "lab/base/lab_errors.h"
#include "lab/base/model_input_fields.h"
#include "lab/base/stop_signals.h"
#include "lab/figure/plot_render.h"
#include "lab/plot/plot_kinds.h"
#include "services/files/atomic_output.h"

namespace pendula::lab {
namespace {

const char* kPrefix = "Pendula: ";

int stopped(AtomicOutput& output, std::ostream& err) {
  output.abandon();
  const int signal = stopSignal();
  err << kPrefix << "stopped by " << (signal == SIGINT ? "SIGINT" : "SIGTERM")
      << "; no file was written\n";
  return 128 + signal;
}

}  // namespace

std::optional<PlotKind> plotKindNamed(const std::string& name) {
  if (name == "time") return PlotKind::Time;
  if (name == "phase") return PlotKind::Phase;
  if (name == "section") return PlotKind::Section;
  if (name == "spectrum") return PlotKind::Spectrum;
  if (name == "energy") return PlotKind::Energy;
  return std::nullopt;
}

int runPlot(const PlotRequest& request, std::ostream& err) {
  const std::optional<PictureFormat> format = formatOfFileName(request.output);
  if (!format) {
    err << kPrefix << request.output << ": the picture's name must end in .png, .pdf or .svg\n";
    return kExitBadInput;
  }
  if (request.inputs.empty()) {
    err << kPrefix << "no input: give a CSV of collect or .dat files\n";
    return kExitBadInput;
  }
  // From here a signal is a request to stop, seen before the temporary file exists.
  const StopSignals signals;
  AtomicOutput output;
  if (const int error = output.open(request.output); error != 0) {
    err << kPrefix << request.output << ": cannot write: " << std::strerror(error) << "\n";
    return kExitIoFailure;
  }

  std::vector<LoadedInput> inputs;
  std::vector<std::string> notes;
  for (const std::string& name : request.inputs) {
    ReadResult<SeriesFile> read = readSeriesFile(name, stopRequested);
    if (stopRequested()) return stopped(output, err);
    if (!read.data) {
      err << kPrefix << read.error << "\n";
      return kExitBadInput;
    }
    LoadedInput input;
    input.name = name;
    input.trajectory = std::move(read.data->trajectory);
    input.angles = std::move(read.data->angles);
    input.values = valuesFor(request, read.data->header);
    const std::string note =
        assumedValuesNote(name, input.values, valuesUsed(request, input.trajectory.has_value()));
    if (!note.empty()) notes.push_back(note);
    inputs.push_back(std::move(input));
  }

  FigureResult figure = buildFigure(request, inputs);
  inputs.clear();
  if (stopRequested()) return stopped(output, err);
  if (!figure.figure) {
    err << kPrefix << figure.error << "\n";
    return kExitBadInput;
  }
  const PictureSize size = request.size.value_or(defaultSize(*format));
  RenderResult picture = renderFigure(*figure.figure, *format, size);
  if (stopRequested()) return stopped(output, err);
  if (!picture.error.empty()) {
    err << kPrefix << picture.error << "\n";
    return kExitBadInput;
  }
  int error = output.write(picture.bytes, stopRequested);
  if (stopRequested()) return stopped(output, err);
  if (error == 0) error = output.commit();
  if (error != 0) {
    output.abandon();
    err << kPrefix << request.output << ": cannot write: " << std::strerror(error) << "\n";
    return kExitIoFailure;
  }
  for (const std::string& note : notes) err << kPrefix << "note: " << note << "\n";
  return 0;
}

int plotCollectedRun(const std::string& input, PlotKind kind, const std::string& output,
                     const PendulumParams& params, std::ostream& err, const std::string& model) {
  PlotRequest request;
  request.kind = kind;
  request.inputs = {input};
  request.output = output;
  // The run's own values, as the options of plot would give them.
  ModelInputs values;
  values.rightFriction = params.rightFriction;
  values.driveAmplitude = params.driveAmplitude;
  values.driveFrequency = params.driveFrequency;
  values.leftFriction = params.leftFriction;
  values.coupling = params.coupling;
  values.stepSize = params.stepSize;
  for (const ModelInputField& field : kModelInputFields) {
    request.options.inputs[field.name] = values.*field.member;
  }
  request.options.model = model;
  return runPlot(request, err);
}

}  // namespace pendula::lab

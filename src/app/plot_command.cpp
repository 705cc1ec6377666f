// The command line of `pendula plot KIND INPUT... -o FILE`.
#include "app/plot_command.h"

#include <array>
#include <charconv>
#include <iostream>
#include <memory>
#include <optional>

#include "app/subcommand.h"
#include "app/sweep_plot_command.h"
#include "lab/base/input_values.h"
#include "lab/base/lab_errors.h"
#include "lab/base/lab_model.h"
#include "lab/base/model_input_fields.h"
#include "lab/collect/collect_run.h"
#include "lab/plot/plot_run.h"

namespace pendula {
namespace {

struct PlotOptions {
  std::string kind;
  std::vector<std::string> inputs;
  std::string output;
  std::string size;
  bool velocities = false, wrap = false, steps = false, overlay = false;
  std::string runModel;  // the model the subtitle names, when given
  // The run's parameters as typed, in the order of the collect options.
  std::array<std::string, lab::kModelInputFields.size()> model;
  std::array<CLI::Option*, lab::kModelInputFields.size()> modelOptions{};
  std::string sweepMeasure;           // orbit, map, curve: the measure drawn
  std::optional<std::string> limits;  // map, curve: of the Lyapunov exponent
};

// The fields of the parameter dialog that a picture uses: the parameters, not the
// initial state.
bool isParameter(const lab::ModelInputField& field) {
  return field.member != &lab::ModelInputs::rightAngle &&
         field.member != &lab::ModelInputs::rightVelocity &&
         field.member != &lab::ModelInputs::leftAngle &&
         field.member != &lab::ModelInputs::leftVelocity;
}

std::optional<lab::PictureSize> readSize(const std::string& text) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return std::nullopt;
  lab::PictureSize size;
  const char* end = text.data() + text.size();
  const auto w = std::from_chars(text.data(), text.data() + x, size.width);
  const auto h = std::from_chars(text.data() + x + 1, end, size.height);
  if (w.ec != std::errc() || w.ptr != text.data() + x || h.ec != std::errc() || h.ptr != end) {
    return std::nullopt;
  }
  if (size.width < 100 || size.height < 100 || size.width > 10000 || size.height > 10000) {
    return std::nullopt;
  }
  return size;
}

int runPlotCommand(const PlotOptions& options) {
  if (isSweepPlotKind(options.kind)) {
    return runSweepPlotCommand({options.kind, &options.inputs, options.output, options.size,
                                options.sweepMeasure, options.limits, options.runModel});
  }
  const char* prefix = "Pendula: ";
  lab::PlotRequest request;
  const std::optional<lab::PlotKind> kind = lab::plotKindNamed(options.kind);
  if (!kind) {
    std::cerr << prefix << "unknown kind \"" << options.kind
              << "\" (accepted: time, phase, section, spectrum, energy; of a sweep's file: "
                 "orbit, map, curve)\n";
    return lab::kExitBadInput;
  }
  request.kind = *kind;
  request.inputs = options.inputs;
  request.output = options.output;
  request.velocities = options.velocities;
  request.wrap = options.wrap;
  request.steps = options.steps;
  request.overlay = options.overlay;
  if (!options.runModel.empty()) {
    if (!lab::labModelNamed(options.runModel)) {
      std::cerr << prefix << "--model takes program or ode, not \"" << options.runModel << "\"\n";
      return lab::kExitBadInput;
    }
    request.model = options.runModel;
  }
  if (!options.size.empty()) {
    request.size = readSize(options.size);
    if (!request.size) {
      std::cerr << prefix << "--size \"" << options.size
                << "\": give WIDTHxHEIGHT, each from 100 to 10000\n";
      return lab::kExitBadInput;
    }
  }
  lab::ModelInputs model;
  try {
    for (std::size_t i = 0; i < lab::kModelInputFields.size(); ++i) {
      const lab::ModelInputField& field = lab::kModelInputFields[i];
      if (given(options.modelOptions[i])) {
        model.*field.member =
            lab::readModelValue(std::string("--") + field.name, options.model[i], field.range);
      }
    }
  } catch (const lab::UsageError& error) {
    std::cerr << prefix << error.what() << "\n";
    return lab::kExitBadInput;
  }
  request.params = lab::paramsOf(model);
  return lab::runPlot(request, std::cerr);
}

}  // namespace

void addPlotCommand(CLI::App& root, std::function<int()>& action) {
  auto options = std::make_shared<PlotOptions>();
  CLI::App* plot = root.add_subcommand(
      "plot", "a picture of a run from CSV files of collect or .dat files: PNG, PDF or SVG");
  plot->set_help_flag("-h,--help", "show the options of plot");
  plot->add_option("kind", options->kind,
                   "time, phase, section, spectrum or energy; or of a sweep's file: orbit, map "
                   "or curve, the pictures of sweep --plot")
      ->required();
  plot->add_option("inputs", options->inputs,
                   "CSV files of collect, or .dat files; one sweep's .csv, .h5 or .hdf5")
      ->required();
  plot->add_option("--measure", options->sweepMeasure,
                   "orbit, map, curve: the measure drawn (section, lyapunov, period, range), "
                   "else the one sweep --plot draws");
  plot->add_option("--limits", options->limits,
                   "map, curve: LOW:HIGH of the Lyapunov exponent's colours or values, else "
                   "symmetric about 0 to the largest magnitude");
  plot->add_option("-o,--output", options->output, "the picture: FILE.png, FILE.pdf or FILE.svg")
      ->required();
  plot->add_option("--size", options->size,
                   "WIDTHxHEIGHT in pixels (points for PDF); default 1600x1000, A5 for PDF");
  plot->add_flag("--velocities", options->velocities, "time, spectrum: velocities, not angles");
  plot->add_flag("--wrap", options->wrap, "time: angles wrapped to (-pi, pi]");
  plot->add_flag("--steps", options->steps, "time, energy: against the step, not the time");
  plot->add_flag("--overlay", options->overlay, "phase, section: both pendula in one panel");
  plot->add_option("--model", options->runModel,
                   "the model of the run, program or ode, named in the subtitle (none)")
      ->type_name("MODEL");
  for (std::size_t i = 0; i < lab::kModelInputFields.size(); ++i) {
    const lab::ModelInputField& field = lab::kModelInputFields[i];
    if (!isParameter(field)) continue;
    options->modelOptions[i] = plot->add_option(
        std::string("--") + field.name, options->model[i],
        std::string("the run's ") + field.meaning + ", " + lab::describe(field.range));
  }
  plot->callback(
      [options, &action]() { action = [options]() { return runPlotCommand(*options); }; });
}

}  // namespace pendula

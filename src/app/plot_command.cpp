// The command line of `pendula plot KIND INPUT... -o FILE`.
#include "app/plot_command.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "app/branch_plot_command.h"
#include "app/subcommand.h"
#include "app/sweep_plot_command.h"
#include "lab/base/input_values.h"
#include "lab/base/lab_errors.h"
#include "lab/base/lab_model.h"
#include "lab/base/model_input_fields.h"
#include "lab/base/shortest_text.h"
#include "lab/collect/run_record.h"
#include "lab/plot/plot_run.h"

namespace pendula {
namespace {

// A run record is a few kilobytes; anything far larger is no record.
constexpr std::streamsize kMaxRecordBytes = 1 << 20;

struct PlotOptions {
  std::string kind;
  std::vector<std::string> inputs;
  std::string output;
  std::string size;
  std::string record;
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
  return field.range != lab::ValueRange::Any && field.range != lab::ValueRange::Velocity;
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

// The values of the run that `path` records; throws UsageError naming the file.
lab::RunValues recordedValues(const std::string& path) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw lab::UsageError(lab::fileProblem(path, "read the run record", errno != 0 ? errno : EIO));
  }
  std::string text(kMaxRecordBytes + 1, '\0');
  in.read(text.data(), kMaxRecordBytes + 1);
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) throw lab::UsageError(lab::fileProblem(path, "read the run record", EIO));
  if (text.size() > static_cast<std::size_t>(kMaxRecordBytes)) {
    throw lab::UsageError(lab::inQuotes(path) +
                          ": the run record is not usable: it is larger than " +
                          std::to_string(kMaxRecordBytes) + " bytes");
  }
  lab::RunRecord record;
  try {
    record = lab::parseRecord(text);
  } catch (const lab::UsageError& error) {
    throw lab::UsageError(lab::inQuotes(path) + ": " + error.what());
  }
  lab::RunValues values;
  const lab::CollectSettings& settings = record.settings;
  values.model = lab::labModelName(settings.labModel);
  for (const lab::ModelInputField& field : lab::kModelInputFields) {
    values.inputs[field.name] = settings.labModel == lab::LabModel::Ode
                                    ? settings.odeInputs.*field.odeMember
                                    : static_cast<double>(settings.model.*field.member);
  }
  return values;
}

int runPlotCommand(const PlotOptions& options) {
  if (options.kind == "branch") {
    return runBranchPlotCommand({&options.inputs, options.output, options.size});
  }
  if (isSweepPlotKind(options.kind)) {
    return runSweepPlotCommand({options.kind, &options.inputs, options.output, options.size,
                                options.sweepMeasure, options.limits, options.runModel});
  }
  const char* prefix = "Pendula: ";
  const auto refuse = [&](const std::string& message) {
    std::cerr << prefix << message << "\n";
    return lab::kExitBadInput;
  };
  // What is missing, in the words of the usage line: pendula plot KIND INPUT... -o FILE.
  if (options.kind.empty()) {
    return refuse(
        "plot needs the kind of picture: pendula plot KIND INPUT... -o FILE, KIND "
        "being time, phase, section, spectrum or energy");
  }
  lab::PlotRequest request;
  const std::optional<lab::PlotKind> kind = lab::plotKindNamed(options.kind);
  if (!kind) {
    return refuse("unknown kind \"" + options.kind +
                  "\" (accepted: time, phase, section, spectrum, energy; of a sweep's file: "
                  "orbit, map, curve; of pendula continue: branch)");
  }
  if (options.inputs.empty()) {
    return refuse("plot " + options.kind +
                  " needs the files to draw: a CSV of collect or .dat files, as in pendula plot " +
                  options.kind + " run.csv -o picture.png");
  }
  if (options.output.empty()) {
    return refuse("plot " + options.kind +
                  " needs the picture's name: -o FILE.png, -o FILE.pdf or -o FILE.svg");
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
      return refuse("--model takes program or ode, not \"" + options.runModel + "\"");
    }
    request.options.model = options.runModel;
  }
  if (!options.size.empty()) {
    request.size = readSize(options.size);
    if (!request.size) {
      return refuse("--size \"" + options.size + "\": give WIDTHxHEIGHT, each from 100 to 10000");
    }
  }
  try {
    for (std::size_t i = 0; i < lab::kModelInputFields.size(); ++i) {
      const lab::ModelInputField& field = lab::kModelInputFields[i];
      if (given(options.modelOptions[i])) {
        request.options.inputs[field.name] =
            lab::readOdeValue(std::string("--") + field.name, options.model[i], field.range);
      }
    }
    if (!options.record.empty()) request.record = recordedValues(options.record);
  } catch (const lab::UsageError& error) {
    return refuse(error.what());
  }
  return lab::runPlot(request, std::cerr);
}

}  // namespace

void addPlotCommand(CLI::App& root, std::function<int()>& action) {
  auto options = std::make_shared<PlotOptions>();
  CLI::App* plot = root.add_subcommand(
      "plot", "a picture of a run from CSV files of collect or .dat files: PNG, PDF or SVG");
  plot->set_help_flag("-h,--help", "show the options of plot");
  plot->add_option("KIND", options->kind,
                   "time, phase, section, spectrum or energy; or of a sweep's file: orbit, map "
                   "or curve, the pictures of sweep --plot; branch, a branch of pendula continue "
                   "(over a sweep's orbit diagram when its file follows)");
  plot->add_option("INPUT", options->inputs,
                   "CSV files of collect, or .dat files (one picture of them all); one sweep's "
                   ".csv, .h5 or .hdf5");
  plot->add_option("--measure", options->sweepMeasure,
                   "orbit, map, curve: the measure drawn (section, lyapunov, period, range, "
                   "spectrum, kaplan-yorke) (default: the one sweep --plot draws)");
  plot->add_option("--limits", options->limits,
                   "map, curve: LOW:HIGH of the Lyapunov exponent's colours or values, or of "
                   "the spectrum's (default: symmetric about 0 to the largest magnitude)");
  plot->add_option("-o,--output", options->output,
                   "the picture: FILE.png, FILE.pdf or FILE.svg (required)")
      ->type_name("FILE");
  plot->add_option("--size", options->size,
                   "WIDTHxHEIGHT in pixels (points for PDF) (default 1600x1000, A5 for PDF)")
      ->type_name("WxH");
  plot->add_flag("--velocities", options->velocities,
                 "time, spectrum: velocities, not angles (default: angles)");
  plot->add_flag("--wrap", options->wrap,
                 "time: angles wrapped to (-pi, pi] (default: whole angles)");
  plot->add_flag("--steps", options->steps,
                 "time, energy: against the step, not the time (default: the time)");
  plot->add_flag("--overlay", options->overlay,
                 "phase, section: both pendula in one panel (default: side by side)");
  plot->add_option("--record", options->record,
                   "the run record of collect --record: the run's model and values (default none)")
      ->type_name("FILE");
  plot->add_option("--model", options->runModel,
                   "the model of the run, program or ode, named in the subtitle (default: the "
                   "CSV's, else none)")
      ->type_name("program|ode");
  const lab::OdeInputs defaults;
  for (std::size_t i = 0; i < lab::kModelInputFields.size(); ++i) {
    const lab::ModelInputField& field = lab::kModelInputFields[i];
    if (!isParameter(field)) continue;
    options->modelOptions[i] =
        plot->add_option(std::string("--") + field.name, options->model[i],
                         std::string("the run's ") + field.meaning + ", " +
                             lab::describe(field.range) +
                             " (default: the CSV's or the record's, else " +
                             lab::shortestText(defaults.*field.odeMember) + ")")
            ->type_name("X");
  }
  plot->callback(
      [options, &action]() { action = [options]() { return runPlotCommand(*options); }; });
}

}  // namespace pendula

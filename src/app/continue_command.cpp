// The options of `pendula continue` and the continuation they ask for.
#include "app/continue_command.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>

#include "app/orbit_options.h"
#include "app/subcommand.h"
#include "lab/base/input_values.h"
#include "lab/base/lab_errors.h"
#include "lab/base/same_file.h"
#include "lab/orbits/branch_csv.h"
#include "lab/orbits/branch_hdf5.h"
#include "lab/orbits/orbit_continuation.h"
#include "services/files/atomic_output.h"

namespace pendula {

namespace {

struct ContinueOptions {
  OrbitOptions orbit;
  std::string vary, step, points = "1000", output;
  CLI::Option* stepOption = nullptr;
  bool switchAtDoubling = false;

  lab::ContinuationSettings settings() const {
    lab::ContinuationSettings s;
    s.search = orbit.search(s.start);
    const std::size_t equals = vary.find('=');
    const std::size_t colon = vary.find(':', equals == std::string::npos ? 0 : equals);
    if (equals == std::string::npos || colon == std::string::npos) {
      throw lab::UsageError("--vary takes NAME=FROM:TO, not " + lab::inQuotes(vary));
    }
    const std::string name = vary.substr(0, equals);
    const std::optional<lab::OrbitParameter> parameter = lab::orbitParameterNamed(name);
    if (!parameter) {
      throw lab::UsageError(
          "--vary follows drive-amplitude, drive-frequency, right-friction, left-friction or "
          "coupling, not " +
          lab::inQuotes(name));
    }
    s.parameter = *parameter;
    s.from = lab::readOdeValue("--vary", vary.substr(equals + 1, colon - equals - 1),
                               lab::ValueRange::Any);
    s.to = lab::readOdeValue("--vary", vary.substr(colon + 1), lab::ValueRange::Any);
    if (s.from == s.to) throw lab::UsageError("--vary needs FROM and TO apart");
    lab::OdeParams probe = s.search.params;
    for (const double value : {s.from, s.to}) {
      lab::valueOf(probe, s.parameter) = value;
      if (probe.driveFrequency <= 0 || probe.driveAmplitude < 0 || probe.rightFriction < 0 ||
          probe.rightFriction > 1 || probe.leftFriction < 0 || probe.leftFriction > 1 ||
          probe.coupling < 0 || probe.coupling > 5) {
        throw lab::UsageError("--vary goes outside the range of " + name + ": " +
                              lab::inQuotes(vary));
      }
    }
    s.step = given(stepOption) ? lab::readOdeValue("--step", step, lab::ValueRange::Positive)
                               : std::abs(s.to - s.from) / 100;
    s.maxPoints = static_cast<int>(lab::readCount("--points", points, 2, 1000000));
    s.switchAtDoubling = switchAtDoubling;
    if (s.search.params.driveFrequency <= 0 && s.parameter != lab::OrbitParameter::DriveFrequency) {
      throw lab::UsageError("continue needs a driving frequency above 0");
    }
    return s;
  }
};

int runContinueCommand(const ContinueOptions& options) {
  lab::ContinuationSettings settings;
  try {
    settings = options.settings();
  } catch (const lab::UsageError& error) {
    std::cerr << "Pendula: " << error.what() << std::endl;
    return lab::kLabUsage;
  }
  const lab::ContinuationOutcome outcome = lab::continueOrbit(settings);
  if (!outcome.failure.empty()) {
    std::cerr << "Pendula: " << outcome.failure << std::endl;
    return lab::kLabIoFailure;
  }
  if (lab::isHdf5FileName(options.output)) {
    if (const std::string failure = lab::writeBranchHdf5(options.output, settings, outcome);
        !failure.empty()) {
      std::cerr << "Pendula: " << failure << std::endl;
      return lab::kLabIoFailure;
    }
  } else if (const int error =
                 writeFileAtomically(options.output, lab::branchCsv(settings, outcome));
             error != 0) {
    std::cerr << "Pendula: cannot write " << lab::inQuotes(options.output) << ": "
              << std::strerror(error) << std::endl;
    return lab::kLabIoFailure;
  }
  lab::writeBranchSummary(settings, outcome, std::cout);
  std::cout << std::flush;
  return std::cout.good() ? lab::kLabOk : lab::kLabIoFailure;
}

}  // namespace

void addContinueCommand(CLI::App& root, std::function<int()>& action) {
  auto options = std::make_shared<ContinueOptions>();
  CLI::App* command = root.add_subcommand(
      "continue", "a periodic orbit followed through a parameter: its stability, bifurcations");
  command->footer(
      "Finds the orbit at FROM as pendula orbit does, then follows it by pseudo-arclength\n"
      "continuation to TO (through folds, where the branch turns back). Along the branch it\n"
      "watches the Floquet multipliers and locates where one leaves the unit circle: a fold\n"
      "or a branch point (through +1), a period doubling (through -1), a torus (a complex\n"
      "pair). The file (CSV, or HDF5 for a name ending .h5 or .hdf5) holds every point and\n"
      "every located bifurcation; the summary goes to standard output. Exit status: 0, 1\n"
      "when no orbit is found at FROM or the file cannot be written, 2 for a bad option.");
  command->set_help_flag("-h,--help", "show the options of continue");
  command->allow_extras();
  command
      ->add_option("--vary", options->vary,
                   "the followed value and its range: drive-amplitude, drive-frequency, "
                   "right-friction, left-friction or coupling")
      ->type_name("NAME=FROM:TO")
      ->required();
  options->orbit.addTo(*command);
  options->stepOption =
      command
          ->add_option("--step", options->step,
                       "the first arclength step; it adapts (default (TO - FROM) / 100)")
          ->type_name("DS");
  command->add_option("--points", options->points, "points of the branches at most (default 1000)")
      ->type_name("N");
  command->add_flag("--switch", options->switchAtDoubling,
                    "at a period doubling follow the doubled branch as well");
  command
      ->add_option("-o,--output", options->output,
                   "the branch: FILE.csv, or FILE.h5 (.hdf5) for HDF5")
      ->type_name("FILE")
      ->required();
  command->callback(
      [options, &action] { action = [options] { return runContinueCommand(*options); }; });
}

}  // namespace pendula

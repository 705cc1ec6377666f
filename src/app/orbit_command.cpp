// The options of `pendula orbit`, read with the lab's number rules and ranges, and the
// search they ask for.
#include "app/orbit_command.h"

#include <array>
#include <iostream>
#include <memory>
#include <string>

#include "app/subcommand.h"
#include "lab/base/input_values.h"
#include "lab/base/lab_errors.h"
#include "lab/base/model_input_fields.h"
#include "lab/base/shortest_text.h"
#include "lab/orbits/orbit_report.h"
#include "lab/orbits/periodic_orbit.h"

namespace pendula {

namespace {

// Every value of the dialog but the step size, which the orbit's integration chooses.
bool isOrbitValue(const lab::ModelInputField& field) {
  return std::string(field.name) != "step-size";
}

struct OrbitStorage {
  std::array<std::string, lab::kModelInputFields.size()> values;
  std::array<CLI::Option*, lab::kModelInputFields.size()> valueOptions{};
  std::string period = "0", section = "0", settle = "200", tolerance = "1e-10",
              periodTolerance = "1e-3", maxSteps = "40";

  lab::OrbitSearch search(lab::MapState& start) const {
    lab::OdeInputs inputs;
    for (std::size_t i = 0; i < lab::kModelInputFields.size(); ++i) {
      const lab::ModelInputField& field = lab::kModelInputFields[i];
      if (!given(valueOptions[i])) continue;
      inputs.*field.odeMember =
          lab::readOdeValue(std::string("--") + field.name, values[i], field.range);
    }
    if (!(inputs.driveFrequency > 0)) {
      throw lab::UsageError(
          "orbit needs a driving frequency above 0: the drive's period is the map's time");
    }
    lab::OrbitSearch s;
    s.params.rightFriction = inputs.rightFriction;
    s.params.driveAmplitude = inputs.driveAmplitude;
    s.params.driveFrequency = inputs.driveFrequency;
    s.params.leftFriction = inputs.leftFriction;
    s.params.coupling = inputs.coupling;
    s.period = static_cast<int>(lab::readCount("--period", period, 0, lab::kMaxOrbitPeriod));
    s.phase = lab::readOdeValue("--section", section, lab::ValueRange::Any);
    s.settle = static_cast<int>(lab::readCount("--settle", settle, 0, 1000000));
    s.tolerance = lab::readOdeValue("--tolerance", tolerance, lab::ValueRange::Positive);
    s.periodTolerance =
        lab::readOdeValue("--period-tolerance", periodTolerance, lab::ValueRange::Positive);
    s.maxIterations = static_cast<int>(lab::readCount("--max-steps", maxSteps, 1, 1000));
    start = {inputs.rightAngle, inputs.rightVelocity, inputs.leftAngle, inputs.leftVelocity};
    return s;
  }
};

int runOrbitCommand(const OrbitStorage& storage) {
  lab::MapState start{};
  lab::OrbitSearch search;
  try {
    search = storage.search(start);
  } catch (const lab::UsageError& error) {
    std::cerr << "Pendula: " << error.what() << std::endl;
    return lab::kLabUsage;
  }
  const lab::OrbitOutcome outcome = lab::findPeriodicOrbit(search, start);
  if (!outcome.found) {
    std::cerr << "Pendula: no periodic orbit found: " << outcome.failure << std::endl;
    return lab::kLabIoFailure;
  }
  lab::writeOrbitReport(search, outcome.orbit, std::cout);
  std::cout << std::flush;
  return std::cout.good() ? lab::kLabOk : lab::kLabIoFailure;
}

}  // namespace

void addOrbitCommand(CLI::App& root, std::function<int()>& action) {
  auto s = std::make_shared<OrbitStorage>();
  CLI::App* command = root.add_subcommand(
      "orbit",
      "a periodic orbit of the drive-period map: its state, Floquet multipliers, stability");
  command->footer(
      "The map carries the state at drive phase PHASE over p drive periods of the equations\n"
      "themselves (Runge-Kutta-Fehlberg 7(8), error 1e-13 a step); its fixed points are the\n"
      "periodic orbits, found by Newton's method with the variational equations' monodromy\n"
      "matrix, whose eigenvalues are the Floquet multipliers. The initial values start a\n"
      "motion that is simulated for --settle drive periods first. Exit status: 0 when an\n"
      "orbit is found, 1 when none is, 2 for a bad option.");
  command->set_help_flag("-h,--help", "show the options of orbit");
  command->allow_extras();
  const lab::OdeInputs defaults;
  for (std::size_t i = 0; i < lab::kModelInputFields.size(); ++i) {
    const lab::ModelInputField& field = lab::kModelInputFields[i];
    if (!isOrbitValue(field)) continue;
    s->valueOptions[i] = command
                             ->add_option(std::string("--") + field.name, s->values[i],
                                          std::string("the ") + field.meaning + ": " +
                                              lab::describeOde(field.range) + " (default " +
                                              lab::shortestText(defaults.*field.odeMember) + ")")
                             ->type_name("NUMBER");
  }
  command
      ->add_option("--period", s->period,
                   "p, from 1 to 32 drive periods; 0 takes the period the simulated motion "
                   "shows (default 0)")
      ->type_name("P");
  command->add_option("--section", s->section, "the drive phase of the map (default 0)")
      ->type_name("PHASE");
  command
      ->add_option("--settle", s->settle,
                   "drive periods simulated before Newton's method starts (default 200)")
      ->type_name("K");
  command
      ->add_option("--tolerance", s->tolerance,
                   "Newton ends when the map moves the state by at most T (default 1e-10)")
      ->type_name("T");
  command
      ->add_option("--period-tolerance", s->periodTolerance,
                   "how close the simulated motion must come back to show a period "
                   "(default 1e-3)")
      ->type_name("T");
  command->add_option("--max-steps", s->maxSteps, "Newton steps before giving up (default 40)")
      ->type_name("N");
  command->callback([s, &action] { action = [s] { return runOrbitCommand(*s); }; });
}

}  // namespace pendula

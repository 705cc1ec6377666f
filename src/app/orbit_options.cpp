#include "app/orbit_options.h"

#include "app/subcommand.h"
#include "lab/base/input_values.h"
#include "lab/base/lab_errors.h"
#include "lab/base/shortest_text.h"

namespace pendula {

namespace {

// Every value of the dialog but the step size, which the orbit's integration chooses.
bool isOrbitValue(const lab::ModelInputField& field) {
  return std::string(field.name) != "step-size";
}

}  // namespace

void OrbitOptions::addTo(CLI::App& command) {
  const lab::OdeInputs defaults;
  for (std::size_t i = 0; i < lab::kModelInputFields.size(); ++i) {
    const lab::ModelInputField& field = lab::kModelInputFields[i];
    if (!isOrbitValue(field)) continue;
    valueOptions_[i] =
        command
            .add_option(std::string("--") + field.name, values_[i],
                        std::string("the ") + field.meaning + ": " + lab::describeOde(field.range) +
                            " (default " + lab::shortestText(defaults.*field.odeMember) + ")")
            ->type_name("NUMBER");
  }
  command
      .add_option("--period", period_,
                  "p, from 1 to 32 drive periods; 0 takes the period the simulated motion "
                  "shows (default 0)")
      ->type_name("P");
  command.add_option("--section", section_, "the drive phase of the map (default 0)")
      ->type_name("PHASE");
  command
      .add_option("--settle", settle_,
                  "drive periods simulated before Newton's method starts (default 200)")
      ->type_name("K");
  command
      .add_option("--tolerance", tolerance_,
                  "Newton ends when the map moves the state by at most T (default 1e-10)")
      ->type_name("T");
  command
      .add_option("--period-tolerance", periodTolerance_,
                  "how close the simulated motion must come back to show a period "
                  "(default 1e-3)")
      ->type_name("T");
  command.add_option("--max-steps", maxSteps_, "Newton steps before giving up (default 40)")
      ->type_name("N");
}

lab::OrbitSearch OrbitOptions::search(lab::MapState& start) const {
  lab::OdeInputs inputs;
  for (std::size_t i = 0; i < lab::kModelInputFields.size(); ++i) {
    const lab::ModelInputField& field = lab::kModelInputFields[i];
    if (!given(valueOptions_[i])) continue;
    inputs.*field.odeMember =
        lab::readOdeValue(std::string("--") + field.name, values_[i], field.range);
  }
  lab::OrbitSearch s;
  s.params.rightFriction = inputs.rightFriction;
  s.params.driveAmplitude = inputs.driveAmplitude;
  s.params.driveFrequency = inputs.driveFrequency;
  s.params.leftFriction = inputs.leftFriction;
  s.params.coupling = inputs.coupling;
  s.period = static_cast<int>(lab::readCount("--period", period_, 0, lab::kMaxOrbitPeriod));
  s.phase = lab::readOdeValue("--section", section_, lab::ValueRange::Any);
  s.settle = static_cast<int>(lab::readCount("--settle", settle_, 0, 1000000));
  s.tolerance = lab::readOdeValue("--tolerance", tolerance_, lab::ValueRange::Positive);
  s.periodTolerance =
      lab::readOdeValue("--period-tolerance", periodTolerance_, lab::ValueRange::Positive);
  s.maxIterations = static_cast<int>(lab::readCount("--max-steps", maxSteps_, 1, 1000));
  start = {inputs.rightAngle, inputs.rightVelocity, inputs.leftAngle, inputs.leftVelocity};
  return s;
}

}  // namespace pendula

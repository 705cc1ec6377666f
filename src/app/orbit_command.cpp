// The options of `pendula orbit`, read with the lab's number rules and ranges, and the
// search they ask for.
#include "app/orbit_command.h"

#include <iostream>
#include <memory>

#include "app/orbit_options.h"
#include "lab/base/lab_errors.h"
#include "lab/orbits/orbit_report.h"

namespace pendula {

namespace {

int runOrbitCommand(const OrbitOptions& options) {
  lab::MapState start{};
  lab::OrbitSearch search;
  try {
    search = options.search(start);
    if (!(search.params.driveFrequency > 0)) {
      throw lab::UsageError(
          "orbit needs a driving frequency above 0: the drive's period is the map's time");
    }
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
  auto options = std::make_shared<OrbitOptions>();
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
  options->addTo(*command);
  command->callback(
      [options, &action] { action = [options] { return runOrbitCommand(*options); }; });
}

}  // namespace pendula

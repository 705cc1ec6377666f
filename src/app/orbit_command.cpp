// The options of `pendula orbit`, read with the lab's number rules and ranges, and the
// search they ask for.
#include "app/orbit_command.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "app/orbit_options.h"
#include "lab/base/lab_errors.h"
#include "lab/figure/plot_render.h"
#include "lab/orbits/orbit_picture.h"
#include "lab/orbits/orbit_report.h"
#include "services/files/atomic_output.h"

namespace pendula {

namespace {

// Samples of each drive period in the picture of the orbit: enough for a smooth curve.
constexpr int kSamplesPerPeriod = 400;

struct OrbitCommandOptions {
  OrbitOptions orbit;
  std::string plot;
};

// Draws the orbit over its period into `path`; returns the exit status.
int drawOrbit(const lab::OrbitSearch& search, const lab::PeriodicOrbit& orbit,
              const std::string& path, lab::PictureFormat format) {
  const std::optional<std::vector<lab::MapState>> samples =
      lab::orbitSamples(search, orbit, kSamplesPerPeriod);
  std::string why = "the orbit left the double range";
  if (samples) {
    const lab::RenderResult picture =
        lab::renderFigure(lab::orbitFigure(orbit, *samples), format, lab::defaultSize(format));
    why = picture.error;
    if (why.empty()) {
      const int error = writeFileAtomically(path, picture.bytes);
      if (error == 0) return lab::kLabOk;
      why = std::strerror(error);
    }
  }
  std::cerr << "Pendula: cannot write " << lab::inQuotes(path) << ": " << why << std::endl;
  return lab::kLabIoFailure;
}

int runOrbitCommand(const OrbitCommandOptions& options) {
  lab::MapState start{};
  lab::OrbitSearch search;
  std::optional<lab::PictureFormat> format;
  try {
    if (!options.plot.empty()) {
      format = lab::formatOfFileName(options.plot);
      if (!format) throw lab::UsageError("--plot needs FILE.png, FILE.pdf or FILE.svg");
    }
    search = options.orbit.search(start);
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
  if (!std::cout.good()) return lab::kLabIoFailure;
  return format ? drawOrbit(search, outcome.orbit, options.plot, *format) : lab::kLabOk;
}

}  // namespace

void addOrbitCommand(CLI::App& root, std::function<int()>& action) {
  auto options = std::make_shared<OrbitCommandOptions>();
  CLI::App* command = root.add_subcommand(
      "orbit",
      "a periodic orbit of the drive-period map: its state, Floquet multipliers, stability");
  command->footer(
      "The map carries the state at drive phase PHASE over p drive periods of the equations\n"
      "themselves (Runge-Kutta-Fehlberg 7(8), error 1e-13 a step); its fixed points are the\n"
      "periodic orbits, found by Newton's method with the variational equations' monodromy\n"
      "matrix, whose eigenvalues are the Floquet multipliers. The initial values start a\n"
      "motion that is simulated for --settle drive periods first. Exit status: 0 when an\n"
      "orbit is found, 1 when none is (or the --plot picture cannot be written), 2 for a\n"
      "bad option.");
  command->set_help_flag("-h,--help", "show the options of orbit");
  command->allow_extras();
  options->orbit.addTo(*command);
  command
      ->add_option("--plot", options->plot,
                   "draw the orbit over its period, each angle against its velocity: FILE.png, "
                   "FILE.pdf or FILE.svg")
      ->type_name("FILE");
  command->callback(
      [options, &action] { action = [options] { return runOrbitCommand(*options); }; });
}

}  // namespace pendula

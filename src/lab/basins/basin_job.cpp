// The basins' run: the sweep's grid and runner with the section and period measured, each
// finished block of points classified at once in grid order (so memory holds the map, not
// the section points), then the CSV and the map.
#include "lab/basins/basin_job.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "lab/base/lab_errors.h"
#include "lab/base/shortest_text.h"
#include "lab/base/stop_signals.h"
#include "lab/basins/attractor_catalogue.h"
#include "lab/basins/basin_picture.h"
#include "lab/figure/plot_figure.h"
#include "lab/figure/plot_render.h"
#include "lab/sweep/run/sweep_processes.h"
#include "services/files/atomic_output.h"
#include "services/files/standard_output.h"

namespace pendula::lab {

namespace {

// Runs a two-axis grid of simulations, names the attractor each point reaches and writes the
// outcome as a CSV and, if asked, a picture. runBasins joins the processes and shares one status
// among them; runBasinsOn checks the options, lets runSweep deliver blocks of results and
// classifies them into a map with one number per grid point. The catalogue must be fed in grid
// order, because it numbers attractors as it meets them. Both basinCsv and the picture read the
// finished map and catalogue, whose indexes and numbers have to agree, so they are built only
// after the sweep.
std::string basinCsv(const SweepSettings& settings, const AttractorCatalogue& catalogue,
                     const std::vector<int>& map) {
  std::string text = "# pendula " PENDULA_VERSION " basins\n";
  text += std::string("# model ") + (settings.model == LabModel::Ode ? "ode" : "program") + "\n";
  text += "# attractor: 0 no period found, -1 overflow, n the n-th attractor below\n";
  for (std::size_t i = 0; i < catalogue.attractors().size(); ++i) {
    const Attractor& a = catalogue.attractors()[i];
    // A catalogued attractor has a period above 0, so its cycle has a front point.
    const SectionRow& p = a.cycle.front();
    text += "# attractor " + std::to_string(i + 1) + ": period " + std::to_string(a.period) + ", " +
            std::to_string(a.points) + " points, at right angle " + shortestText(p.rightAngle) +
            ", right velocity " + shortestText(p.rightVelocity) + ", left angle " +
            shortestText(p.leftAngle) + ", left velocity " + shortestText(p.leftVelocity) + "\n";
  }
  const SweepGrid& grid = settings.grid;
  for (const GridAxis& axis : grid.axes) text += std::string(infoOf(axis.value).column) + ",";
  text += "attractor\n";
  // The map is indexed by the same i that position turns into axis steps, which keeps each row's
  // values beside its own attractor number.
  for (std::int64_t i = 0; i < grid.points(); ++i) {
    const std::vector<std::int64_t> at = grid.position(i);
    for (std::size_t a = 0; a < grid.axes.size(); ++a) {
      text += shortestText(grid.axes[a].at(at[a])) + ",";
    }
    text += std::to_string(map[static_cast<std::size_t>(i)]) + "\n";
  }
  return text;
}

}  // namespace

int runBasins(const BasinOptions& options, std::ostream& errors, std::ostream& out) {
  // Under mpirun the ranks share the grid as a sweep's do; rank 0 alone classifies, writes
  // and speaks, and every rank ends with its status.
  const std::unique_ptr<SweepProcesses> processes = joinSweepProcesses();
  const bool first = processes->rank() == 0;
  std::ostringstream silenced;
  // The ranks run the same code below, and those other than 0 write their messages to a stream
  // that is dropped.
  std::ostream& said = first ? errors : silenced;
  const int status = runBasinsOn(options, *processes, said, first ? out : silenced);
  return processes->broadcast(status);
}

int runBasinsOn(const BasinOptions& options, const SweepProcesses& processes, std::ostream& errors,
                std::ostream& out) {
  const bool first = processes.rank() == 0;
  SweepSettings settings;
  double tolerance = 0;
  try {
    SweepOptions sweep = options.sweep;
    // Set over whatever the caller chose, because classify reads just the period, the section
    // points and the overflow flag.
    sweep.measures = {"section", "period"};
    sweep.sections = options.sections;
    sweep.store.reset();
    sweep.output = options.output;
    settings = sweepSettingsFrom(sweep);
    if (settings.grid.axes.size() != 2) {
      throw SweepUsageError("basins needs two --vary: the map's two axes");
    }
    // stod throws on text that is no number or is out of range; those exceptions are not
    // SweepUsageError and reach the second handler, which names --tolerance.
    tolerance = std::stod(options.tolerance);
    // Written as a negation so that NaN is refused too.
    if (!(tolerance > 0) || tolerance > 1) {
      throw SweepUsageError("--tolerance takes a number above 0 and at most 1, not " +
                            inQuotes(options.tolerance));
    }
    if (options.output.empty()) throw SweepUsageError("-o FILE.csv is needed");
    // Checked before the sweep, so a wrong picture name costs no computing, and the format can be
    // dereferenced without a test later.
    if (options.plot && !formatOfFileName(*options.plot)) {
      throw SweepUsageError("--plot takes FILE.png, FILE.pdf or FILE.svg, not " +
                            inQuotes(*options.plot));
    }
  } catch (const SweepUsageError& error) {
    errors << "Pendula: " << error.what() << std::endl;
    return kLabUsage;
  } catch (const std::exception&) {
    errors << "Pendula: --tolerance takes a number, not " << inQuotes(options.tolerance)
           << std::endl;
    return kLabUsage;
  }

  // A named object, so the handlers stay installed until the function returns, through the writing
  // of the files as well.
  const StopSignals signals;
  AttractorCatalogue catalogue(tolerance);
  std::vector<int> map(static_cast<std::size_t>(settings.grid.points()), kNoPeriod);
  try {
    runSweep(
        settings,
        [&](std::int64_t start, std::span<const PointResult> results) {
          for (std::size_t i = 0; i < results.size(); ++i) {
            // start is the grid index of the block's first point: with start 128, results[3] fills
            // map[131]. The value is the attractor's number from 1, or kNoPeriod or kOverflow.
            map[static_cast<std::size_t>(start) + i] = catalogue.classify(results[i]);
          }
        },
        nullptr, processes);
  } catch (const StopRequested& stop) {
    errors << "Pendula: stopped by " << (stop.signal == SIGINT ? "SIGINT" : "SIGTERM")
           << "; no file was written" << std::endl;
    // The shell's convention for a run ended by a signal: SIGINT, 2, gives 130.
    return 128 + stop.signal;
  }

  if (!first) return kLabOk;  // rank 0 holds the map
  const std::string csv = basinCsv(settings, catalogue, map);
  if (const int error = namesStandardOutput(options.output)
                            ? writeStandardOutput(csv)
                            : writeFileAtomically(options.output, csv);
      error != 0) {
    errors << "Pendula: cannot write " << inQuotes(options.output) << ": " << std::strerror(error)
           << std::endl;
    return kLabIoFailure;
  }
  if (options.plot) {
    const PictureFormat format = *formatOfFileName(*options.plot);
    const RenderResult picture =
        renderFigure(basinFigure(settings, catalogue, map), format, defaultSize(format));
    // EIO stands in for a failed rendering just to enter the branch below, which then prints the
    // renderer's own text. The CSV is already written by now and stays when the picture fails.
    const int error =
        picture.error.empty() ? writeFileAtomically(*options.plot, picture.bytes) : EIO;
    if (error != 0) {
      errors << "Pendula: cannot write " << inQuotes(*options.plot) << ": "
             << (picture.error.empty() ? std::strerror(error) : picture.error) << std::endl;
      return kLabIoFailure;
    }
  }
  // The summary comes last, so it appears only when each requested file was written.
  out << catalogue.attractors().size() << " attractors";
  for (std::size_t i = 0; i < catalogue.attractors().size(); ++i) {
    const Attractor& a = catalogue.attractors()[i];
    out << (i == 0 ? ": " : ", ") << i + 1 << " (period " << a.period << ", " << a.points
        << " points)";
  }
  out << "; " << catalogue.noPeriod() << " points without a period up to 32";
  if (catalogue.overflowed() > 0) out << ", " << catalogue.overflowed() << " overflowed";
  out << "\n";
  return kLabOk;
}

}  // namespace pendula::lab

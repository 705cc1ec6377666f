// Checking a sweep's options, then running it into its output file.
#include "lab/sweep_job.h"

#include <omp.h>

#include <cmath>
#include <csignal>
#include <limits>

#include "lab/lab_errors.h"
#include "lab/stop_signals.h"
#include "lab/sweep_output.h"
#include "lab/sweep_processes.h"

namespace pendula::lab {

namespace {

constexpr int kMaxThreads = 4096;

std::int64_t readWhole(const std::string& option, const std::string& text, std::int64_t lowest,
                       std::int64_t highest) {
  const auto refuse = [&] {
    throw SweepUsageError(option + " takes a whole number from " + std::to_string(lowest) + " to " +
                          std::to_string(highest) + ", not " + quotedText(text));
  };
  if (text.empty()) refuse();
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9' || value > highest) refuse();
    value = value * 10 + (c - '0');
  }
  if (value < lowest || value > highest) refuse();
  return value;
}

SweepMeasures readMeasures(const std::vector<std::string>& names) {
  SweepMeasures measures;
  if (names.empty()) {
    throw SweepUsageError("--measure is needed: section, lyapunov, period or range");
  }
  std::vector<std::string> each;
  for (const std::string& text : names) {
    std::size_t start = 0;
    for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos;
         start = comma + 1) {
      each.push_back(text.substr(start, comma - start));
    }
    each.push_back(text.substr(start));
  }
  for (const std::string& name : each) {
    if (name == "section") {
      measures.section = true;
    } else if (name == "lyapunov") {
      measures.lyapunov = true;
    } else if (name == "range") {
      measures.range = true;
    } else if (name == "period") {
      measures.period = true;
    } else {
      throw SweepUsageError("--measure takes section, lyapunov, period or range, not " +
                            quotedText(name));
    }
  }
  return measures;
}

// Whether some grid point has no drive: its phase never advances, so a run that waits
// for section points would never end.
bool someRunUndriven(const SweepSettings& settings) {
  for (const GridAxis& axis : settings.grid.axes) {
    if (axis.value != SweepValue::DriveFrequency) continue;
    for (std::int64_t i = 0; i < axis.count; ++i) {
      if (axis.at(i) == 0) return true;
    }
    return false;
  }
  return settings.base[SweepValue::DriveFrequency] == 0;
}

}  // namespace

SweepSettings sweepSettingsFrom(const SweepOptions& options) {
  SweepSettings settings;
  for (int v = 0; v < kSweepValueCount; ++v) {
    if (options.values[v]) {
      settings.base[static_cast<SweepValue>(v)] =
          readSweepValue(static_cast<SweepValue>(v), *options.values[v]);
    }
  }
  if (options.vary.empty() || options.vary.size() > 2) {
    throw SweepUsageError("--vary is given once or twice");
  }
  for (const std::string& text : options.vary) settings.grid.axes.push_back(parseVary(text));
  checkGrid(settings.grid);
  for (const GridAxis& axis : settings.grid.axes) {
    if (options.values[static_cast<int>(axis.value)]) {
      throw SweepUsageError(std::string("--") + infoOf(axis.value).option +
                            " is also varied by --vary");
    }
  }
  settings.ignore = readWhole("--ignore", options.ignore, 0, kMaxSteps);
  settings.measures = readMeasures(options.measures);
  if (options.sections) {
    if (options.store) throw SweepUsageError("--store and --sections cannot both be given");
    settings.measures.sections = readWhole("--sections", *options.sections, 1, kMaxSections);
    if (someRunUndriven(settings)) {
      throw SweepUsageError(
          "--sections needs a driving frequency above 0 at every grid point: without a drive "
          "there is no section to count");
    }
    settings.store = 0;
  } else {
    settings.store = readWhole("--store", options.store.value_or("8000"), 1, kMaxSteps);
  }
  const double phase = readNumberText("--section", options.section);
  if (!(std::abs(phase) <= std::numeric_limits<float>::max())) {
    throw SweepUsageError("--section takes a number within the float range, not " +
                          quotedText(options.section));
  }
  settings.measures.sectionPhase = static_cast<float>(phase);
  settings.measures.periodTolerance = readNumberText("--period-tolerance", options.periodTolerance);
  if (!(settings.measures.periodTolerance > 0)) {
    throw SweepUsageError("--period-tolerance takes a number above 0, not " +
                          quotedText(options.periodTolerance));
  }
  settings.threads =
      options.threads ? static_cast<int>(readWhole("--threads", *options.threads, 1, kMaxThreads))
                      : omp_get_max_threads();
  settings.blockPoints = options.blockPoints;
  if (options.output.empty()) throw SweepUsageError("-o FILE is needed");
  if (!knownSweepExtension(options.output)) {
    throw SweepUsageError("-o " + quotedText(options.output) +
                          ": the name must end in .csv, .h5 or .hdf5");
  }
  return settings;
}

int runSweepJob(const SweepOptions& options, std::ostream& errors) {
  const std::unique_ptr<SweepProcesses> processes = joinSweepProcesses();
  const bool first = processes->rank() == 0;
  SweepSettings settings;
  try {
    settings = sweepSettingsFrom(options);
  } catch (const SweepUsageError& error) {
    // Every rank reads the same options and refuses them alike; rank 0 says so.
    if (first) errors << "Pendula: " << error.what() << '\n';
    return kSweepUsage;
  }
  // From here a signal is a request to stop that every run sees between two steps; set
  // before the temporary file exists, so a signal never leaves it behind.
  const StopSignals signals;
  // Rank 0 alone writes the file; the others learn whether it could be opened.
  std::unique_ptr<SweepWriter> writer;
  std::string problem;
  if (first) {
    try {
      writer = openSweepWriter(options.output, settings);
    } catch (const SweepFileError& error) {
      problem = error.what();
    }
  }
  if (processes->broadcast(problem.empty() ? kSweepOk : kSweepFileFailure) != kSweepOk) {
    if (first) errors << "Pendula: " << problem << '\n';
    return kSweepFileFailure;
  }
  int status = kSweepOk;
  try {
    const SweepSummary summary = runSweep(
        settings,
        [&](std::int64_t at, std::span<const PointResult> results) { writer->write(at, results); },
        nullptr, *processes);
    if (first) {
      writer->commit(summary);
      if (summary.overflowed > 0) {
        errors << "Pendula: " << summary.overflowed << " of " << summary.points
               << " grid points overflowed; their values are left empty\n";
      }
    }
  } catch (const SweepFileError& error) {
    errors << "Pendula: " << error.what() << '\n';
    status = kSweepFileFailure;
  } catch (const StopRequested& stop) {
    // The writer's destructor removes its temporary file; nothing is left under the name.
    writer.reset();
    errors << "Pendula: stopped by " << (stop.signal == SIGINT ? "SIGINT" : "SIGTERM")
           << "; no file was written\n";
    return 128 + stop.signal;
  }
  return processes->broadcast(status);
}

}  // namespace pendula::lab

// Checking a sweep's options, then running it into its output file.
#include "lab/sweep/sweep_job.h"

#include <omp.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <limits>

#include "lab/base/lab_errors.h"
#include "lab/base/progress_line.h"
#include "lab/base/same_file.h"
#include "lab/base/stop_signals.h"
#include "lab/measures/drive_section.h"
#include "lab/measures/ode_section.h"
#include "lab/step/ode/ode_kernel.h"
#include "lab/sweep/files/sweep_checkpoint.h"
#include "lab/sweep/files/sweep_csv.h"
#include "lab/sweep/files/sweep_output.h"
#include "lab/sweep/files/sweep_picture.h"
#include "lab/sweep/run/sweep_processes.h"
#include "lab/sweep/sweep_clock_notes.h"
#include "lab/sweep/sweep_commit.h"
#include "lab/sweep/sweep_progress.h"
#include "lab/sweep/sweep_record.h"

namespace pendula::lab {

namespace {

// Checks a sweep's option texts into settings, then carries the sweep from opening its files to
// its exit status. sweepSettingsFrom reads the options that shape the runs; sweepJob adds the
// checks of picture and file names, then lets rank 0 open the record, the writer and the
// checkpoint. Results reach the files through two nested sinks: the inner one feeds writer and
// picture, the outer one also the checkpoint. The ranks meet in broadcasts that must keep their
// order: the opening status, the first point to run, the final status.
constexpr int kMaxThreads = 4096;

std::int64_t readWhole(const std::string& option, const std::string& text, std::int64_t lowest,
                       std::int64_t highest) {
  const auto refuse = [&] {
    throw SweepUsageError(option + " takes a whole number from " + std::to_string(lowest) + " to " +
                          std::to_string(highest) + ", not " + quotedText(text));
  };
  // Without this an empty text would pass the loop and read as 0, which an option with lowest 0
  // would take.
  if (text.empty()) refuse();
  std::int64_t value = 0;
  for (const char c : text) {
    // Testing the value before it grows keeps it below ten times `highest` plus ten, so a long
    // text cannot overflow. With highest 4096, "40960" gets through the loop and is refused after
    // it, while "409600" is refused at its sixth digit. Signs, blanks and points are refused here
    // too.
    if (c < '0' || c > '9' || value > highest) refuse();
    value = value * 10 + (c - '0');
  }
  if (value < lowest || value > highest) refuse();
  return value;
}

SweepMeasures readMeasures(const std::vector<std::string>& names) {
  SweepMeasures measures;
  if (names.empty()) {
    throw SweepUsageError("--measure is needed: section, lyapunov, spectrum, period or range");
  }
  // Each text may hold several names split at commas, and the option may be repeated:
  // "section,range" gives the same as two texts. A trailing or doubled comma leaves an empty name,
  // which is refused below; a name given twice just sets its flag again.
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
    } else if (name == "spectrum") {
      measures.spectrum = true;
    } else if (name == "range") {
      measures.range = true;
    } else if (name == "period") {
      measures.period = true;
    } else {
      throw SweepUsageError("--measure takes section, lyapunov, spectrum, period or range, not " +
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
    // A varied frequency replaces the base one at every point, so the base value must not be asked
    // once the axis is found.
    return false;
  }
  return settings.base[SweepValue::DriveFrequency] == 0;
}

}  // namespace

// Throws SweepUsageError at the first option it refuses. The order matters: the model decides how
// values and axes are read, and the checks on drive and step need the finished base values and
// grid.
SweepSettings sweepSettingsFrom(const SweepOptions& options) {
  SweepSettings settings;
  const std::optional<LabModel> model = labModelNamed(options.model);
  if (!model) {
    throw SweepUsageError("--model takes program or ode, not " + quotedText(options.model));
  }
  settings.model = *model;
  if (options.fileFormat < kFirstFileFormat || options.fileFormat > kNamedFileFormat) {
    throw SweepUsageError("the files' layout " + std::to_string(options.fileFormat) +
                          " is not one this program writes (" + std::to_string(kFirstFileFormat) +
                          " to " + std::to_string(kNamedFileFormat) + ")");
  }
  settings.fileFormat = options.fileFormat;
  settings.version = options.programVersion;
  const bool ode = settings.model == LabModel::Ode;
  // Begins with the model's start-up values, so an option left out keeps its default;
  // `options.values` is indexed by SweepValue.
  settings.base = startUpInputs(settings.model);
  for (int v = 0; v < kSweepValueCount; ++v) {
    if (options.values[v]) {
      const auto value = static_cast<SweepValue>(v);
      settings.base[value] = ode ? readOdeSweepValue(value, *options.values[v])
                                 : readSweepValue(value, *options.values[v]);
    }
  }
  if (options.vary.empty() || options.vary.size() > 2) {
    throw SweepUsageError("--vary is given once or twice");
  }
  for (const std::string& text : options.vary) {
    settings.grid.axes.push_back(parseVary(text, settings.model));
  }
  checkGrid(settings.grid);
  // A value has one source: the axis sets it at each grid point, so a fixed one given as well
  // would have no effect.
  for (const GridAxis& axis : settings.grid.axes) {
    if (options.values[static_cast<int>(axis.value)]) {
      throw SweepUsageError(std::string("--") + infoOf(axis.value).option +
                            " is also varied by --vary");
    }
  }
  if (options.follow) {
    const std::string& word = *options.follow;
    // None doubles as the mark of an unknown word. It is refused just below, so once the option is
    // given the settings hold one of the three directions.
    settings.follow = word == "up"     ? SweepFollow::Up
                      : word == "down" ? SweepFollow::Down
                      : word == "both" ? SweepFollow::Both
                                       : SweepFollow::None;
    if (settings.follow == SweepFollow::None) {
      throw SweepUsageError("--follow takes up, down or both, not " + quotedText(word));
    }
    // The chains run along the first axis. The count check on --vary above has made sure that
    // there is one.
    const SweepValue followed = settings.grid.axes.front().value;
    if (followed == SweepValue::RightAngle || followed == SweepValue::RightVelocity ||
        followed == SweepValue::LeftAngle || followed == SweepValue::LeftVelocity) {
      throw SweepUsageError(std::string("--follow carries the state from point to point, so the "
                                        "first --vary must not be a start value like ") +
                            infoOf(followed).option);
    }
    if (options.checkpoint) {
      throw SweepUsageError(
          "--checkpoint cannot resume a following sweep's chains: run --follow without it");
    }
  }
  settings.ignore = readWhole("--ignore", options.ignore, 0, kMaxSteps);
  if (ode) {
    // A kernel forced by PENDULA_KERNEL that this CPU lacks is refused before the run.
    try {
      odeProcessKernel();
    } catch (const std::invalid_argument& error) {
      throw SweepUsageError(error.what());
    }
  }
  // Replaces the whole struct, so it must come before sections, sectionPhase and periodTolerance
  // are set, or it would reset them.
  settings.measures = readMeasures(options.measures);
  if (settings.measures.spectrum && !ode) {
    throw SweepUsageError(
        "--measure spectrum is of the ode model: its four tangents follow the double step; "
        "give --model ode");
  }
  if (options.sections) {
    if (options.store) throw SweepUsageError("--store and --sections cannot both be given");
    settings.measures.sections = readWhole("--sections", *options.sections, 1, kMaxSections);
    if (someRunUndriven(settings)) {
      throw SweepUsageError(
          "--sections needs a driving frequency above 0 at every grid point: without a drive "
          "there is no section to count");
    }
    // Counting sections ends a run by its section points, not after a fixed number of steps. Later
    // code tells the two modes apart by `measures.sections`, which is 0 when --store rules.
    settings.store = 0;
  } else {
    settings.store = readWhole("--store", options.store.value_or("8000"), 1, kMaxSteps);
  }
  // Turns per step grow with drive times step size, so the largest of each over the grid stand for
  // the worst point, and one test covers them all. By the limit in the message, a step of 0.02
  // leaves room for a drive of about 313845.
  const double fastest = settings.grid.largest(settings.base, SweepValue::DriveFrequency);
  const double longest = settings.grid.largest(settings.base, SweepValue::StepSize);
  if (settings.measures.needsSection() &&
      (ode ? odeDriveTooFastForSection(fastest, longest)
           : driveTooFastForSection(static_cast<float>(fastest), static_cast<float>(longest)))) {
    throw SweepUsageError(
        "the section needs a drive that turns at most 999 times in a step: drive frequency "
        "times step size must not pass 999 * 2 pi at any grid point");
  }
  if (settings.measures.section && sectionRowsPerPoint(settings) > kMaxSections) {
    throw SweepUsageError("with --store " + std::to_string(settings.store) +
                          " the section measure would keep up to " +
                          std::to_string(static_cast<long long>(sectionRowsPerPoint(settings))) +
                          " section points a grid point; at most " + std::to_string(kMaxSections) +
                          " are kept (--sections M counts them)");
  }
  if (ode) {
    settings.measures.sectionPhase = readOdeNumberText("--section", options.section);
  } else {
    const double phase = readNumberText("--section", options.section);
    // The text was read as a 64-bit number, which can lie beyond the float range, and converting
    // such a value to float is undefined. Written as a negated `<=`, the test would refuse a NaN
    // too.
    if (!(std::abs(phase) <= std::numeric_limits<float>::max())) {
      throw SweepUsageError("--section takes a number within the float range, not " +
                            quotedText(options.section));
    }
    settings.measures.sectionPhase = static_cast<float>(phase);
  }
  settings.measures.periodTolerance = readNumberText("--period-tolerance", options.periodTolerance);
  // Negated for the same reason: a NaN compares false with 0 and so is refused.
  if (!(settings.measures.periodTolerance > 0)) {
    throw SweepUsageError("--period-tolerance takes a number above 0, not " +
                          quotedText(options.periodTolerance));
  }
  // The limit kMaxThreads holds for a number given by the user; without one, OpenMP's own setting
  // is taken as it is.
  settings.threads =
      options.threads ? static_cast<int>(readWhole("--threads", *options.threads, 1, kMaxThreads))
                      : omp_get_max_threads();
  settings.blockPoints = options.blockPoints;
  if (options.output.empty()) throw SweepUsageError("-o FILE is needed");
  if (!knownSweepExtension(options.output)) {
    throw SweepUsageError("-o " + quotedText(options.output) +
                          ": the name must end in .csv, .h5 or .hdf5 (or be -, standard output)");
  }
  if (options.output == kStandardOutput && options.record) {
    throw SweepUsageError(
        "--record reads the output back for its SHA-256: give -o a file name, not -");
  }
  if (options.checkpoint) {
    // A checkpoint knows an axis by its ends and count, which pin a list of more than two
    // values down no more than its ends.
    for (const GridAxis& axis : settings.grid.axes) {
      if (!axis.even() && axis.count > 2) {
        throw SweepUsageError("--checkpoint takes --vary NAME=FROM:TO:COUNT, not a list of " +
                              std::to_string(axis.count) + " values");
      }
    }
  }
  return settings;
}

namespace {

// Stops are asked for by SIGINT or SIGTERM, so whatever is not the first is named as the second.
const char* signalName(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }

// Refuses two of the sweep's files that are one file: writing one would replace the
// other, and removing the checkpoint at the end would remove the output. An empty name
// is refused on its own elsewhere.
void checkFileNames(const SweepOptions& options) {
  // The order here decides which option a message names first. The loops below take each pair
  // once, and skip pairs with standard output, which is no file to replace.
  std::vector<std::pair<const char*, std::string>> files;  // option, name
  if (options.record) files.emplace_back("--record", *options.record);
  files.emplace_back("--output", options.output);
  if (options.plot) files.emplace_back("--plot", *options.plot);
  if (options.checkpoint) files.emplace_back("--checkpoint", *options.checkpoint);
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      if (files[i].second.empty() || files[j].second.empty()) continue;
      if (files[i].second == kStandardOutput || files[j].second == kStandardOutput) continue;
      if (sameFile(files[i].second, files[j].second)) {
        throw SweepUsageError(std::string(files[i].first) + " and " + files[j].first +
                              " name the same file " + quotedText(files[i].second));
      }
    }
  }
}

// Hands points already done to `deliver` in pieces, as rounds of the runner would.
void replay(const std::vector<PointResult>& done, const ResultSink& deliver) {
  // Resumed points are the first of the grid, so the pieces start at point 0: 150000 points go out
  // as 65536 at 0, 65536 at 65536 and 18928 at 131072.
  constexpr std::size_t kPiece = 65536;
  for (std::size_t at = 0; at < done.size(); at += kPiece) {
    const std::size_t n = std::min(kPiece, done.size() - at);
    deliver(static_cast<std::int64_t>(at), std::span(done).subspan(at, n));
  }
}

// The sweep's job; with `computed`, every point's result is given and nothing runs.
int sweepJob(const SweepOptions& options, std::ostream& errors, const SweepProcesses& processes,
             std::optional<std::span<const PointResult>> computed) {
  const bool first = processes.rank() == 0;
  SweepSettings settings;
  std::chrono::seconds checkpointEvery{0};
  std::unique_ptr<SweepPicture> picture;
  // Everything that can be refused from the options alone is checked here on every rank, before a
  // file is opened or a step is run.
  try {
    settings = sweepSettingsFrom(options);
    SweepPictureChoice choice;
    if (options.size) {
      if (!options.plot) throw SweepUsageError("--size is the size of the --plot picture");
      choice.size = pictureSizeNamed(*options.size);
      if (!choice.size) {
        throw SweepUsageError("--size " + quotedText(*options.size) +
                              ": give WIDTHxHEIGHT, each from 100 to 10000");
      }
    }
    // Built on every rank though only rank 0 fills it, so that a usage error it raises ends all
    // ranks alike.
    if (options.plot) picture = std::make_unique<SweepPicture>(*options.plot, settings, choice);
    checkFileNames(options);
    // Given results carry no grid positions here; they are taken in grid order from point 0, so
    // their number must match the grid exactly.
    if (computed && static_cast<std::int64_t>(computed->size()) != settings.grid.points()) {
      throw SweepUsageError("the results given are " + std::to_string(computed->size()) +
                            " points, the grid's " + std::to_string(settings.grid.points()));
    }
    if (computed && options.checkpoint) {
      throw SweepUsageError("--checkpoint resumes a sweep that runs: these results are all given");
    }
    // Read even when no checkpoint is asked for, so a bad interval is refused either way. The
    // limits are in seconds, up to one day.
    checkpointEvery =
        std::chrono::seconds(readWhole("--checkpoint-every", options.checkpointEvery, 0, 86400));
  } catch (const SweepUsageError& error) {
    // Every rank reads the same options and refuses them alike; rank 0 says so.
    if (first) errors << "Pendula: " << error.what() << '\n';
    // No broadcast is needed, since all ranks leave at this same place.
    return kSweepUsage;
  }
  // From here a signal is a request to stop that every run sees between two steps; set
  // before the temporary file exists, so a signal never leaves it behind.
  const StopSignals signals;
  // Rank 0 alone writes the files; the others learn whether they could be opened, and
  // where a resumed sweep goes on.
  std::unique_ptr<SweepWriter> writer;
  std::unique_ptr<SweepCheckpoint> checkpoint;
  std::unique_ptr<SweepRecordFile> record;
  std::string problem;
  int opened = kSweepOk;
  // A failure is kept as text and status instead of leaving the function: the other ranks go
  // straight to the broadcast below and would wait there for rank 0.
  if (first) {
    try {
      record = openSweepRecord(options, settings);
      writer = openSweepWriter(options.output, settings);
      if (options.checkpoint) {
        checkpoint =
            std::make_unique<SweepCheckpoint>(*options.checkpoint, settings, checkpointEvery);
      }
    } catch (const SweepUsageError& error) {
      problem = error.what();
      opened = kSweepUsage;
    } catch (const SweepFileError& error) {
      problem = error.what();
      opened = kSweepFileFailure;
    }
  }
  // Every rank gets rank 0's status here and leaves with it if a file could not be opened; only
  // rank 0 has the text that says why.
  if (const int status = processes.broadcast(opened); status != kSweepOk) {
    if (first) errors << "Pendula: " << problem << '\n';
    return status;
  }
  SweepHooks hooks;
  // Only rank 0 holds the checkpoint, but every rank must begin at the same point. A fresh sweep
  // begins at 0.
  hooks.firstPoint =
      processes.broadcast(checkpoint ? static_cast<int>(checkpoint->resumedPoints()) : 0);
  const std::int64_t points = settings.grid.points();
  // With counted sections the length of a run depends on its drive, so there is no fixed number of
  // steps to give, and 0 stands for that. Otherwise 2000 ignored and 8000 stored steps make 10000.
  const std::int64_t stepsPerPoint =
      settings.measures.sections > 0 ? 0 : settings.ignore + settings.store;
  // The text function reads `hooks.firstPoint` by reference, so that must be set before progress
  // is shown. The line appears on rank 0 alone, and not when standard error goes to a file.
  ProgressLine progress(
      [&](std::int64_t done, double elapsed) {
        return sweepProgressText(done, points, hooks.firstPoint, stepsPerPoint, elapsed);
      },
      first && !options.quiet && stderrIsTerminal());
  hooks.progress = [&](std::int64_t done) { progress.stepsDone(done); };

  SweepSummary earlier;  // the points a checkpoint gave back
  // Kept apart from the checkpoint, because replayed points pass through here as well and would
  // otherwise be added to it a second time. It uses `writer`, which exists on rank 0 alone, so no
  // other rank may call it.
  const ResultSink deliver = [&](std::int64_t at, std::span<const PointResult> results) {
    writer->write(at, results);
    if (picture) picture->add(at, results);
  };
  int status = kSweepOk;
  bool swept = false;  // every rank is past the runs, waiting for rank 0's status
  try {
    if (checkpoint) {
      // Replayed before the runs, so the output gets its rows in grid order. The points are
      // forgotten only after both the replay and the overflow count have read them.
      replay(checkpoint->resumed(), deliver);
      earlier.points = checkpoint->resumedPoints();
      for (const PointResult& r : checkpoint->resumed()) earlier.overflowed += r.overflowed;
      checkpoint->forgetResumed();
    }
    const ResultSink round = [&](std::int64_t at, std::span<const PointResult> results) {
      deliver(at, results);
      if (checkpoint) checkpoint->add(results);
      // Called last, when the round is in the output and the checkpoint, with the number of points
      // done since the grid's start: a round of 1000 at 65536 gives 66536.
      if (options.afterRound) options.afterRound(at + static_cast<std::int64_t>(results.size()));
    };
    SweepSummary summary;
    if (computed) {
      // Given results go through the same sink as one single round, and the summary that a run
      // would return is counted here.
      round(0, *computed);
      summary.points = static_cast<std::int64_t>(computed->size());
      for (const PointResult& r : *computed) summary.overflowed += r.overflowed ? 1 : 0;
    } else {
      summary = runSweep(settings, round, nullptr, processes, hooks);
    }
    // Cleared before messages are written, so that they do not land on the progress line.
    progress.clear();
    swept = true;
    if (first) {
      // The runner's summary leaves out the replayed points, so they are added before the files
      // are finished with it.
      summary.points += earlier.points;
      summary.overflowed += earlier.overflowed;
      const std::vector<std::string> notes = sweepClockNotes(settings);
      // Used on two paths, after a full commit and after one that kept only the output. The notes
      // are made before the commit because the record takes them as well.
      const auto tell = [&] {
        if (summary.overflowed > 0) {
          errors << "Pendula: " << summary.overflowed << " of " << summary.points
                 << " grid points overflowed; their values are left empty\n";
        }
        for (const std::string& note : notes) errors << "Pendula: note: " << note << '\n';
      };
      try {
        commitSweepFiles({*writer, options.output, std::move(picture),
                          options.plot ? &*options.plot : nullptr, record.get()},
                         summary, notes);
      } catch (const SweepOutputKept&) {
        // The output is in place without its picture or record: its lines, then why.
        if (checkpoint) checkpoint->remove();
        tell();
        // SweepOutputKept is a SweepFileError, so the handler below prints the reason and the job
        // ends as a file failure, though the output is in place.
        throw;
      }
      // Removed only after the output has its final name: until then the checkpoint is what a
      // later sweep would resume from.
      if (checkpoint) checkpoint->remove();
      tell();
    }
  } catch (const SweepFileError& error) {
    progress.clear();
    errors << "Pendula: " << error.what() << '\n';
    // Set, not returned, so that rank 0 still reaches the last broadcast, where the other ranks
    // wait.
    status = kSweepFileFailure;
  } catch (const SweepAbandoned&) {
    status = kSweepFileFailure;  // rank 0 names the file
  } catch (const StopRequested& stop) {
    progress.clear();
    // The writers' destructors remove their temporary files; nothing new is left.
    writer.reset();
    record.reset();
    // The usual shell status of a signal: 130 for SIGINT, 143 for SIGTERM.
    if (!first) return 128 + stop.signal;
    std::string kept;
    if (checkpoint) {
      try {
        // Must come before the count of kept points is read for the message. If keeping fails, the
        // reason takes the place of that count and the status stays the signal's.
        checkpoint->keep();
        kept = "; " + std::to_string(checkpoint->keptPoints()) + " of " + std::to_string(points) +
               " points are kept in " + quotedText(*options.checkpoint);
      } catch (const SweepFileError& error) {
        kept = "; " + std::string(error.what());
      }
    }
    const char* written = options.output == kStandardOutput
                              ? "; the rows so far went to standard output"
                              : "; no file was written";
    errors << "Pendula: stopped by " << signalName(stop.signal) << written << kept << '\n';
    // Stopped while rank 0 finished the files: the other ranks wait for its status.
    return swept ? processes.broadcast(128 + stop.signal) : 128 + stop.signal;
  } catch (const std::exception& error) {
    // Not one of the sweep's own failures: the ranks cannot agree on it, so they end.
    errors << "Pendula: the sweep failed: " << error.what() << '\n';
    if (processes.size() > 1) processes.abort(kSweepFileFailure);
    return kSweepFileFailure;
  }
  // Rank 0's status becomes everyone's, whatever a rank had set for itself.
  return processes.broadcast(status);
}

}  // namespace

int runSweepJob(const SweepOptions& options, std::ostream& errors) {
  // The object returned by joinSweepProcesses lives until this whole expression is done, and so
  // through the entire job.
  return runSweepJob(options, errors, *joinSweepProcesses());
}

int runSweepJob(const SweepOptions& options, std::ostream& errors,
                const SweepProcesses& processes) {
  return sweepJob(options, errors, processes, std::nullopt);
}

// Takes the same checks, files and messages as a sweep that runs, but no steps. The default
// SweepProcesses has to act as rank 0, since only that rank opens the writer.
int writeSweepJobFiles(const SweepOptions& options, std::span<const PointResult> results,
                       std::ostream& errors) {
  return sweepJob(options, errors, SweepProcesses{}, results);
}

}  // namespace pendula::lab

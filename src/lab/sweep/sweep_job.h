// A whole sweep from its option texts: checking them, running the grid and writing the
// file, with the exit status and the lines the lab shows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "lab/sweep/run/sweep_processes.h"
#include "lab/sweep/run/sweep_runner.h"

namespace pendula::lab {

inline constexpr int kSweepOk = 0;
inline constexpr int kSweepFileFailure = 1;
inline constexpr int kSweepUsage = 2;
inline constexpr std::int64_t kMaxSteps = 2147483647;    // 2^31 - 1
inline constexpr std::int64_t kMaxSections = 1'000'000;  // section points a grid point

// The sweep's options as the command line gives them.
struct SweepOptions {
  std::string model = "program";  // "program" or "ode"
  std::vector<std::string> vary;  // NAME=FROM:TO:COUNT, once or twice
  std::array<std::optional<std::string>, kSweepValueCount> values;  // the fixed values
  std::string ignore = "0";
  std::optional<std::string> store;     // measured steps; 8000 when neither this nor sections
  std::optional<std::string> sections;  // measure until this many section points
  std::vector<std::string> measures;    // "section", "lyapunov", "period", "range"
  std::string section = "0";            // the drive phase of the period's section
  std::string periodTolerance = "1e-3";
  std::optional<std::string> follow;      // --follow up, down or both
  std::string output;                     // -o FILE
  std::optional<std::string> plot;        // --plot FILE: .png, .pdf or .svg
  std::optional<std::string> size;        // --size WIDTHxHEIGHT of the picture
  std::optional<std::string> threads;     // all cores when absent
  std::optional<std::string> checkpoint;  // --checkpoint FILE
  std::string checkpointEvery = "5";      // seconds between two records of it
  bool quiet = false;                     // no progress line
  std::int64_t blockPoints = 0;           // points per block of the runner; 0 chooses
  // Called on rank 0 after each round is written and checkpointed, with the points done.
  std::function<void(std::int64_t pointsDone)> afterRound;

  // The layout of the files and the version they name: the newest and this program's,
  // or a record's when verify runs it again.
  int fileFormat = kNamedFileFormat;
  std::string programVersion = PENDULA_VERSION;

  // --record FILE, and the whole command line the record keeps.
  std::optional<std::string> record;
  std::vector<std::string> commandLine;
};

// Turns the option texts into settings; throws SweepUsageError with the one line.
SweepSettings sweepSettingsFrom(const SweepOptions& options);

// Runs the sweep: bad usage writes one line to `errors` and nothing else (status 2); a
// file failure one line naming the file (status 1); otherwise the file is written under
// its name and a summary line goes to `errors` when any point overflowed (status 0).
// SIGINT or SIGTERM during the runs, or after them while the files are finished and
// before they are renamed into place, stops the sweep: one line, no file, status 128 +
// signal; with a checkpoint the finished points are kept in it and a later run with the
// same arguments resumes from them. A progress line shows on a terminal unless quiet.
// When the picture (--plot) or the record cannot be written the output stays, one line
// says why and the status is 1.
int runSweepJob(const SweepOptions& options, std::ostream& errors);

// The same sweep shared over `processes`, which the caller has joined for work of its
// own around the sweep (a verify's private directory, its comparison and its status).
int runSweepJob(const SweepOptions& options, std::ostream& errors, const SweepProcesses& processes);

// The files of the sweep `options` describe from `results`, every grid point's result in
// grid order as runSweep gives them for sweepSettingsFrom(options): the same checks,
// lines, statuses and bytes as runSweepJob, without running the points (one process).
int writeSweepJobFiles(const SweepOptions& options, std::span<const PointResult> results,
                       std::ostream& errors);

}  // namespace pendula::lab

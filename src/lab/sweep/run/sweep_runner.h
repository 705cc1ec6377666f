// Running every point of a sweep's grid on all cores, in blocks delivered in grid order
// so that the output is the same for any number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "lab/measures/point_measures.h"
#include "lab/sweep/run/run_abandon.h"
#include "lab/sweep/run/sweep_grid.h"
#include "lab/sweep/run/sweep_processes.h"
#include "lab/sweep/run/sweep_step.h"

namespace pendula::lab {

// The layouts of a sweep's files. The first: a CSV of a header row and rows, the motion
// as a word; HDF5 without the program, command line, units or dimension scales. Since
// files name their run: the CSV's # lines before its header row, the motion as 0 or 1,
// and HDF5 with those attributes and scales.
inline constexpr int kFirstFileFormat = 1;
inline constexpr int kNamedFileFormat = 2;

// How the points of the first axis start: all from the given values, or each from the
// final state of its neighbour on that axis, in rising order, falling order, or rising
// then falling as two passes of results.
enum class SweepFollow { None, Up, Down, Both };

struct SweepSettings {
  LabModel model = LabModel::Program;
  SweepFollow follow = SweepFollow::None;
  int fileFormat = kNamedFileFormat;
  std::string version = PENDULA_VERSION;  // of the program the files name
  SweepInputs base;                       // the values that are not varied
  SweepGrid grid;
  std::int64_t ignore = 0;    // transient steps from time 0
  std::int64_t store = 8000;  // measured steps after them
  SweepMeasures measures;
  int threads = 1;
  // Points per block handed to the sink; 0 for a few thousand per thread.
  std::int64_t blockPoints = 0;

  // The sets of results the files hold: two for a following sweep up and down, else one.
  int passes() const { return follow == SweepFollow::Both ? 2 : 1; }
};

struct SweepSummary {
  std::int64_t points = 0;
  std::int64_t overflowed = 0;
};

// One run: `ignore` steps, then `store` measured steps (or, with measures.sections, as
// many as it takes to find that many section points, at most kMaxMeasuredSteps). An
// overflow (run-time error 6) marks the point; other errors pass on. A SIGINT or
// SIGTERM noted by StopSignals ends the run with StopRequested, which runSweep passes
// on as well. With `final`, the state after the last step goes there (nothing on an
// overflow).
PointResult measurePoint(const SweepInputs& inputs, std::int64_t ignore, std::int64_t store,
                         const SweepMeasures& measures, StepFunction step = sweepStep,
                         std::optional<SimState>* final = nullptr);

// The same for several points at once, stepped together by the guarded batch step: the
// results are measurePoint's, to the bit. With `finals` (one entry a point), each entry
// is left holding its point's state after the last step, or nothing when it overflowed.
// With `abandoned`, the runs end with RunsAbandoned once it says so.
std::vector<PointResult> measureBatch(std::span<const SweepInputs> inputs, std::int64_t ignore,
                                      std::int64_t store, const SweepMeasures& measures,
                                      std::span<std::optional<SimState>> finals = {},
                                      const AbandonCheck& abandoned = {});

inline constexpr std::int64_t kMaxMeasuredSteps = 2147483647;  // 2^31 - 1

// The results of the grid points `points` (any indices of the grid, in any order), run
// together as runSweep runs a batch of them without a step function: measureOdeBatch in
// the ode model, measureBatch in the program model. The same bits as runSweep gives each
// of them. With `abandoned`, the runs end with RunsAbandoned once it says so.
std::vector<PointResult> measureGridPoints(const SweepSettings& settings,
                                           std::span<const std::int64_t> points,
                                           const AbandonCheck& abandoned = {});

// The most section points a grid point's run can find: the --sections count, or the
// drive periods of the measured steps at the grid's fastest drive and longest step, plus
// one at each end.
double sectionRowsPerPoint(const SweepSettings& settings);

// Receives the results of points first ... first + results.size() - 1, in grid order.
using ResultSink = std::function<void(std::int64_t first, std::span<const PointResult> results)>;

// What a caller may add to a sweep's run.
struct SweepHooks {
  // The points before this one are done already (a resumed sweep): the rounds start here.
  std::int64_t firstPoint = 0;
  // On rank 0, now and then from one thread: the points done so far (within a round an
  // estimate from this rank's share).
  std::function<void(std::int64_t pointsDone)> progress;
};

// Thrown on the ranks other than 0 when rank 0 could not take a round's results (its
// file failed); rank 0 throws its own error.
struct SweepAbandoned : std::runtime_error {
  SweepAbandoned() : std::runtime_error("rank 0 gave up the sweep") {}
};

// Runs the grid on `settings.threads` threads, points handed out a few at a time (runs
// that overflow end early), and passes each finished block to `sink` in grid order.
// Without a step function the points run in batches on the guarded vector step (the
// ode model's batch kernel in the ode model); with one, each point of the program model
// runs alone by measurePoint with it. Shared over several processes,
// the blocks go round the ranks in turn and rank 0 gathers each round, calls `sink` and
// returns the summary; the other ranks return an empty summary. A stop asked for on any
// rank (SIGINT, SIGTERM) ends every rank at the end of the round with StopRequested.
// A following sweep (settings.follow) runs as runFollowingSweep says.
SweepSummary runSweep(const SweepSettings& settings, const ResultSink& sink,
                      StepFunction step = nullptr,
                      const SweepProcesses& processes = SweepProcesses{},
                      const SweepHooks& hooks = SweepHooks{});

}  // namespace pendula::lab

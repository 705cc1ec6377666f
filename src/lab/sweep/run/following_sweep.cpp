// Following sweeps: chains of points along the first axis, each from its neighbour's
// final state; groups of chains shared over the ranks and their threads.
#include "lab/sweep/run/following_sweep.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <vector>

#include "lab/base/lab_errors.h"
#include "lab/base/stop_signals.h"
#include "lab/sweep/run/ode_sweep_points.h"
#include "lab/sweep/run/sweep_shares.h"

namespace pendula::lab {

namespace {

// Chains stepped together: one AVX-512 register, two of AVX2.
constexpr std::int64_t kChainLanes = 8;
// Steps a thread takes in one block of places: a second or a few, so that a stop, the
// progress line and the writing of the results come often enough.
constexpr std::int64_t kStepsPerThreadBlock = 20'000'000;
// Points a thread runs in a block when each runs until it has found its section points.
constexpr std::int64_t kSectionBlockPoints = 64;
// Section points in one block of all ranks' chains, about 128 MiB.
constexpr double kBlockSectionRows = 1 << 22;

// The last state of every chain, in the model's own form.
struct ChainStates {
  std::vector<std::optional<SimState>> program;
  std::vector<std::optional<OdeState>> ode;
};

// What a rank's threads need to run its groups of chains.
struct ChainRun {
  const SweepSettings& settings;
  StepFunction step;  // with the program model, each point alone by it
  std::int64_t chains;
  std::vector<Stretch> groups;  // this rank's, in chain order
  ChainStates states;
};

// Runs one group of chains at one place of their axis: chain c is grid point
// axisIndex * chains + c.
std::vector<PointResult> runGroup(ChainRun& run, Stretch group, std::int64_t axisIndex) {
  const SweepSettings& settings = run.settings;
  const bool ode = settings.model == LabModel::Ode;
  std::vector<SweepInputs> inputs;
  for (std::int64_t c = group.first; c < group.first + group.count; ++c) {
    SweepInputs in = settings.grid.inputsAt(settings.base, axisIndex * run.chains + c);
    if (!ode && run.states.program[c]) {
      // The program's state is floats, which the inputs hold exactly.
      const SimState& s = *run.states.program[c];
      in[SweepValue::RightAngle] = s.rightAngle;
      in[SweepValue::RightVelocity] = s.rightVelocity;
      in[SweepValue::LeftAngle] = s.leftAngle;
      in[SweepValue::LeftVelocity] = s.leftVelocity;
    }
    inputs.push_back(in);
  }
  if (ode) {
    return measureOdeBatch(inputs, settings.ignore, settings.store, settings.measures,
                           kMaxMeasuredSteps,
                           std::span(run.states.ode).subspan(group.first, group.count));
  }
  if (run.step != nullptr) {
    return {measurePoint(inputs[0], settings.ignore, settings.store, settings.measures, run.step,
                         &run.states.program[group.first])};
  }
  return measureBatch(inputs, settings.ignore, settings.store, settings.measures,
                      std::span(run.states.program).subspan(group.first, group.count));
}

// The places of one block: about a plain sweep's round of steps for every thread of
// every rank, fewer where the kept section points would take too much room. The same
// on every rank, which all take part in each block's gathering.
std::int64_t blockPlaces(const SweepSettings& settings, std::int64_t chains, std::int64_t lanes,
                         int ranks) {
  const std::int64_t places = settings.grid.axes.front().count;
  if (settings.blockPoints > 0)
    return std::clamp<std::int64_t>(settings.blockPoints / chains, 1, places);
  const std::int64_t groups = (chains + lanes - 1) / lanes;
  const std::int64_t rankGroups = (groups + ranks - 1) / ranks;
  const std::int64_t threads = std::max(1, settings.threads);
  // The points the busiest thread runs at one place.
  const std::int64_t threadPoints = (rankGroups + threads - 1) / threads * lanes;
  const std::int64_t blockPoints =
      settings.measures.sections > 0
          ? kSectionBlockPoints
          : kStepsPerThreadBlock / std::max<std::int64_t>(1, settings.ignore + settings.store);
  std::int64_t block = std::clamp<std::int64_t>(blockPoints / threadPoints, 1, places);
  if (settings.measures.section) {
    const double rows = sectionRowsPerPoint(settings) * static_cast<double>(chains);
    block = std::min(
        block, std::max<std::int64_t>(1, static_cast<std::int64_t>(kBlockSectionRows / rows)));
  }
  return block;
}

// This rank's chains at `count` places of `pass` from `from` on: each group runs its
// places in turn on one thread, the groups in parallel. The results place by place,
// within a place the groups in order. `progress` hears from thread 0 the points this
// rank has done in the block.
std::vector<PointResult> runBlock(ChainRun& run, int pass, std::int64_t from, std::int64_t count,
                                  const std::function<void(std::int64_t)>& progress) {
  std::vector<std::int64_t> offsets;  // where each group's results go within a place
  std::int64_t mine = 0;
  for (const Stretch& g : run.groups) {
    offsets.push_back(mine);
    mine += g.count;
  }
  std::vector<PointResult> results(static_cast<std::size_t>(count * mine));
  std::exception_ptr failure;
  int stop = 0;
  std::atomic<std::int64_t> done{0};
  const std::int64_t groups = static_cast<std::int64_t>(run.groups.size());
#pragma omp parallel for schedule(dynamic, 1) num_threads(std::max(1, run.settings.threads))
  for (std::int64_t g = 0; g < groups; ++g) {
    try {
      for (std::int64_t k = 0; k < count; ++k) {
        const std::int64_t axisIndex = followedIndex(run.settings, pass, from + k);
        std::vector<PointResult> measured = runGroup(run, run.groups[g], axisIndex);
        std::move(measured.begin(), measured.end(), results.begin() + k * mine + offsets[g]);
        const std::int64_t now = done += run.groups[g].count;
        if (progress && omp_get_thread_num() == 0) progress(now);
      }
    } catch (const StopRequested& stopped) {
#pragma omp critical(follow_failure)
      stop = stopped.signal;
    } catch (...) {
#pragma omp critical(follow_failure)
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
  if (stop != 0) throw StopRequested{stop};
  return results;
}

}  // namespace

std::int64_t followedIndex(const SweepSettings& settings, int pass, std::int64_t place) {
  const std::int64_t count = settings.grid.axes.front().count;
  const bool down = settings.follow == SweepFollow::Down || pass == 1;
  return down ? count - 1 - place : place;
}

SweepSummary runFollowingSweep(const SweepSettings& settings, const ResultSink& sink,
                               StepFunction step, const SweepProcesses& processes,
                               const SweepHooks& hooks) {
  const std::int64_t points = settings.grid.points();
  const std::int64_t places = settings.grid.axes.front().count;
  const std::int64_t chains = points / places;
  const int ranks = processes.size();
  const bool first = processes.rank() == 0;
  const bool alone = settings.model != LabModel::Ode && step != nullptr;
  const std::int64_t lanes = alone ? 1 : kChainLanes;
  ChainRun run{
      settings, step, chains, rankStretches(0, chains, lanes, processes.rank(), ranks), {}};
  run.states.program.resize(static_cast<std::size_t>(chains));
  run.states.ode.resize(static_cast<std::size_t>(chains));
  const std::int64_t block = blockPlaces(settings, chains, lanes, ranks);
  const int passes = settings.passes();
  SweepSummary summary;
  std::int64_t before = 0;  // points of every rank in the blocks before this one
  const auto progress = [&](std::int64_t mine) {
    // An estimate: every rank is taken to be as far as this one.
    hooks.progress(std::min(passes * points, before + mine * ranks) / passes);
  };
  const std::function<void(std::int64_t)> reporting =
      first && hooks.progress ? std::function<void(std::int64_t)>(progress) : nullptr;
  for (int pass = 0; pass < passes; ++pass) {
    // A falling pass ends in grid order only once it is done: rank 0 keeps it until then.
    const bool rising = followedIndex(settings, pass, 0) == 0;
    std::vector<PointResult> kept(first && !rising ? static_cast<std::size_t>(points) : 0);
    const std::int64_t offset = pass * points;
    for (std::int64_t from = 0; from < places; from += block) {
      const std::int64_t count = std::min(block, places - from);
      std::vector<PointResult> results;
      int stop = 0;
      try {
        results = runBlock(run, pass, from, count, reporting);
      } catch (const StopRequested& stopped) {
        stop = stopped.signal;
      }
      // Every rank learns whether one of them was asked to stop, even one without
      // chains of its own, and all stop together.
      if (const int signal = processes.agree(std::max(stop, stopSignal()))) {
        throw StopRequested{signal};
      }
      std::vector<PointResult> gathered = processes.gather(results);
      before += count * chains;
      std::exception_ptr refused;
      if (first) {
        gathered = chainsInGridOrder(std::move(gathered), count, chains, lanes, ranks);
        summary.points += static_cast<std::int64_t>(gathered.size());
        for (const PointResult& r : gathered) summary.overflowed += r.overflowed ? 1 : 0;
        try {
          if (rising) {
            sink(offset + from * chains, gathered);
          } else {
            for (std::int64_t k = 0; k < count; ++k) {
              const auto row = gathered.begin() + k * chains;
              std::move(row, row + chains,
                        kept.begin() + followedIndex(settings, pass, from + k) * chains);
            }
            if (from + count == places) sink(offset, kept);
          }
        } catch (...) {
          refused = std::current_exception();
        }
        if (hooks.progress) hooks.progress(before / passes);
      }
      if (processes.broadcast(refused ? 1 : 0) != 0) {
        if (refused) std::rethrow_exception(refused);
        throw SweepAbandoned();
      }
    }
  }
  return summary;
}

}  // namespace pendula::lab

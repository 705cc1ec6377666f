// The sweep's runs, in parallel with OpenMP; results are kept by grid index.
#include "lab/sweep/run/sweep_runner.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <vector>

#include "lab/base/lab_errors.h"
#include "lab/base/stop_signals.h"
#include "lab/step/guarded_step.h"
#include "lab/sweep/run/following_sweep.h"
#include "lab/sweep/run/ode_sweep_points.h"
#include "lab/sweep/run/sweep_shares.h"
#include "services/runtime/errors.h"

namespace pendula::lab {

namespace {

constexpr int kOverflow = 6;
constexpr std::int64_t kBlockPoints = 4096;  // points per thread's worth of a block
// With the section points kept a block holds far more than the points' measures.
constexpr std::int64_t kSectionBlockPoints = 64;
// Steps a thread takes in one round: a second or a few, with the slower measures.
constexpr std::int64_t kStepsPerThreadRound = 20'000'000;
// Points stepped together: one AVX-512 register, two of AVX2; one at a time where each
// keeps many section points, so that a thread holds few of them at once.
constexpr std::int64_t kBatchPoints = 8;
constexpr double kManySectionRows = 65536;
// Section points in one round of all ranks' blocks, about 128 MiB.
constexpr double kRoundSectionRows = 1 << 22;
// Steps between two looks at the stop flag: often enough that SIGINT ends a long run
// at once, rarely enough that the look costs nothing against the steps.
constexpr std::int64_t kStopCheckSteps = 1024;

void checkStopEvery(std::int64_t n) {
  if (n % kStopCheckSteps == 0) checkStop();
}

// The measured steps of a run: `store`, or up to the limit while section points are
// being counted.
std::int64_t measuredSteps(std::int64_t store, const SweepMeasures& measures) {
  return measures.sections > 0 ? kMaxMeasuredSteps : store;
}

// Points per thread in a round: a few thousand, fewer for long runs, so that a round
// takes seconds and a checkpoint, the progress line and a stop come at round ends often
// enough; fewer still when the section points are kept, which take room.
std::int64_t blockPointsPerThread(const SweepSettings& settings) {
  if (settings.measures.section) {
    // A round's section points stay within some hundred megabytes.
    const double rows = sectionRowsPerPoint(settings);
    return std::clamp<std::int64_t>(
        static_cast<std::int64_t>(kRoundSectionRows / rows) / std::max(1, settings.threads), 1,
        kSectionBlockPoints);
  }
  if (settings.measures.sections > 0) return kSectionBlockPoints;
  const std::int64_t steps = std::max<std::int64_t>(1, settings.ignore + settings.store);
  return std::clamp(kStepsPerThreadRound / steps, kBatchPoints, kBlockPoints);
}

// Hands every measured step of a batch's trajectories to their measures: the state
// after step n is the state before step n + 1. A trajectory whose measures need no more
// steps ends there.
class MeasuringObserver : public StepObserver {
 public:
  MeasuringObserver(std::vector<PointMeasurer>& measurers, const std::vector<std::size_t>& owner,
                    const SweepMeasures& measures)
      : measurers_(measurers),
        owner_(owner),
        rangeOnly_(!measures.lyapunov && !measures.needsSection()) {}

  // The stretch about to run starts after measured step `n` of every live trajectory;
  // the run measures `last` steps in all.
  void startAt(std::int64_t n, std::int64_t last) {
    live_.clear();
    for (const std::size_t point : owner_) live_.push_back({&measurers_[point], n});
    last_ = last;
  }

  std::uint32_t stepped(std::size_t first, std::uint32_t lanes, const SimState* states) override {
    if (rangeOnly_) {
      // Only the angle ranges look at the states: no step count, and no run ends early.
      for (; lanes != 0; lanes &= lanes - 1) {
        const int j = __builtin_ctz(lanes);
        live_[first + j].measurer->addToRange(states[j]);
      }
      return 0;
    }
    std::uint32_t ended = 0;
    for (; lanes != 0; lanes &= lanes - 1) {
      const int j = __builtin_ctz(lanes);
      Live& live = live_[first + j];
      PointMeasurer& measurer = *live.measurer;
      measurer.after(++live.done, states[j]);
      if (measurer.finished()) {
        ended |= 1u << j;
      } else if (measurer.watchesBefore() && live.done < last_) {
        measurer.before(states[j]);
      }
    }
    return ended;
  }

 private:
  // A live trajectory's measures and its measured steps so far.
  struct Live {
    PointMeasurer* measurer;
    std::int64_t done;
  };
  std::vector<PointMeasurer>& measurers_;
  const std::vector<std::size_t>& owner_;
  const bool rangeOnly_;
  std::vector<Live> live_;
  std::int64_t last_ = 0;
};

// The runs of `inputs` stepped together, by the batch path of the settings' model.
std::vector<PointResult> measureInputs(const SweepSettings& settings,
                                       std::span<const SweepInputs> inputs,
                                       const AbandonCheck& abandoned = {}) {
  if (settings.model == LabModel::Ode) {
    return measureOdeBatch(inputs, settings.ignore, settings.store, settings.measures,
                           kMaxMeasuredSteps, {}, abandoned);
  }
  return measureBatch(inputs, settings.ignore, settings.store, settings.measures, {}, abandoned);
}

}  // namespace

std::vector<PointResult> measureGridPoints(const SweepSettings& settings,
                                           std::span<const std::int64_t> points,
                                           const AbandonCheck& abandoned) {
  std::vector<SweepInputs> inputs;
  inputs.reserve(points.size());
  for (const std::int64_t point : points) {
    inputs.push_back(settings.grid.inputsAt(settings.base, point));
  }
  return measureInputs(settings, inputs, abandoned);
}

double sectionRowsPerPoint(const SweepSettings& settings) {
  if (settings.measures.sections > 0) return static_cast<double>(settings.measures.sections);
  constexpr double kTwoPi = 6.283185307179586;
  const double omega = settings.grid.largest(settings.base, SweepValue::DriveFrequency);
  const double step = settings.grid.largest(settings.base, SweepValue::StepSize);
  return static_cast<double>(settings.store) * step * omega / kTwoPi + 2;
}

PointResult measurePoint(const SweepInputs& inputs, std::int64_t ignore, std::int64_t store,
                         const SweepMeasures& measures, StepFunction step,
                         std::optional<SimState>* final) {
  checkStop();
  if (final != nullptr) final->reset();
  RunStart run = startRun(inputs);
  try {
    for (std::int64_t n = 0; n < ignore; ++n) {
      checkStopEvery(n);
      step(run.params, run.state);
    }
    PointMeasurer measurer(measures, run.params, run.state);
    const std::int64_t steps = measuredSteps(store, measures);
    for (std::int64_t n = 1; n <= steps && !measurer.finished(); ++n) {
      checkStopEvery(n);
      measurer.before(run.state);
      step(run.params, run.state);
      measurer.after(n, run.state);
    }
    if (final != nullptr) *final = run.state;
    return measurer.result();
  } catch (const RunError& error) {
    if (error.code != kOverflow) throw;
    return overflowedPoint();
  }
}

std::vector<PointResult> measureBatch(std::span<const SweepInputs> inputs, std::int64_t ignore,
                                      std::int64_t store, const SweepMeasures& measures,
                                      std::span<std::optional<SimState>> finals,
                                      const AbandonCheck& abandoned) {
  checkStop();
  const std::size_t count = inputs.size();
  std::vector<PointResult> results(count);
  std::vector<Trajectory> live(count);
  std::vector<std::size_t> owner(count);  // the point each live trajectory is
  for (std::size_t i = 0; i < count; ++i) {
    const RunStart run = startRun(inputs[i]);
    live[i] = {run.params, run.state, 0};
    owner[i] = i;
  }
  const auto failed = [](const Trajectory& t) {
    if (t.error != 0 && t.error != kOverflow) throw RunError{t.error, 0};
    return t.error != 0;
  };
  // The transient: long batch steps, a look at the stop flag between them.
  for (std::int64_t done = 0; done < ignore;) {
    checkStop();
    checkAbandon(abandoned);
    const std::int64_t steps = std::min(kStopCheckSteps, ignore - done);
    guardedStepBatch(live, steps);
    done += steps;
  }
  std::vector<PointMeasurer> measurers;
  measurers.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    measurers.emplace_back(measures, live[i].params, live[i].state);
  }
  // Drops trajectory k from the live ones, keeping what its measures say.
  const auto retire = [&](std::size_t k) {
    const std::size_t point = owner[k];
    const bool overflowed = failed(live[k]);
    results[point] = overflowed ? overflowedPoint() : measurers[point].result();
    if (!finals.empty()) {
      finals[point] = overflowed ? std::nullopt : std::optional<SimState>(live[k].state);
    }
    live[k] = live.back();
    owner[k] = owner.back();
    live.pop_back();
    owner.pop_back();
  };
  for (std::size_t k = live.size(); k-- > 0;) {
    if (failed(live[k])) retire(k);
  }
  // The measured steps, in stretches between two looks at the stop flag; the measures
  // watch every step from inside the batch step.
  for (std::size_t k = 0; k < live.size(); ++k) measurers[owner[k]].before(live[k].state);
  MeasuringObserver observer(measurers, owner, measures);
  const std::int64_t steps = measuredSteps(store, measures);
  for (std::int64_t n = 0; n < steps && !live.empty();) {
    checkStop();
    checkAbandon(abandoned);
    const std::int64_t stretch = std::min(kStopCheckSteps, steps - n);
    observer.startAt(n, steps);
    guardedStepBatch(live, stretch, observer);
    n += stretch;
    for (std::size_t k = live.size(); k-- > 0;) {
      if (live[k].error != 0 || measurers[owner[k]].finished()) retire(k);
    }
  }
  for (std::size_t k = live.size(); k-- > 0;) retire(k);
  return results;
}

SweepSummary runSweep(const SweepSettings& settings, const ResultSink& sink, StepFunction step,
                      const SweepProcesses& processes, const SweepHooks& hooks) {
  if (settings.follow != SweepFollow::None) {
    return runFollowingSweep(settings, sink, step, processes, hooks);
  }
  const std::int64_t points = settings.grid.points();
  const int threads = std::max(1, settings.threads);
  const std::int64_t block =
      settings.blockPoints > 0 ? settings.blockPoints : blockPointsPerThread(settings) * threads;
  const std::int64_t round = block * processes.size();
  // Batches small enough that every thread gets several, so the load stays balanced.
  const bool manyRows =
      settings.measures.section && sectionRowsPerPoint(settings) > kManySectionRows;
  const bool alone = step != nullptr && settings.model == LabModel::Program;
  const std::int64_t batch = alone || manyRows ? 1 : kBatchPoints;
  const bool reports = processes.rank() == 0 && hooks.progress;
  SweepSummary summary;
  std::vector<PointResult> results;
  for (std::int64_t roundFirst = hooks.firstPoint; roundFirst < points; roundFirst += round) {
    const std::int64_t roundCount = std::min(round, points - roundFirst);
    const std::vector<Stretch> stretches =
        rankStretches(roundFirst, roundCount, batch, processes.rank(), processes.size());
    // Where each stretch's results go among this rank's.
    std::vector<std::int64_t> offsets;
    std::int64_t count = 0;
    for (const Stretch& stretch : stretches) {
      offsets.push_back(count);
      count += stretch.count;
    }
    results.assign(static_cast<std::size_t>(count), PointResult{});
    std::exception_ptr failure;
    int stopSignal = 0;
    std::atomic<std::int64_t> done{0};
    const std::int64_t batches = static_cast<std::int64_t>(stretches.size());
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (std::int64_t b = 0; b < batches; ++b) {
      try {
        const Stretch& stretch = stretches[b];
        const std::int64_t from = offsets[b];
        if (alone) {
          results[from] = measurePoint(settings.grid.inputsAt(settings.base, stretch.first),
                                       settings.ignore, settings.store, settings.measures, step);
        } else {
          std::vector<SweepInputs> inputs;
          for (std::int64_t i = 0; i < stretch.count; ++i) {
            inputs.push_back(settings.grid.inputsAt(settings.base, stretch.first + i));
          }
          std::vector<PointResult> measured = measureInputs(settings, inputs);
          std::move(measured.begin(), measured.end(), results.begin() + from);
        }
        const std::int64_t now = done += stretch.count;
        if (reports && omp_get_thread_num() == 0) {
          hooks.progress(std::min(points, roundFirst + now * processes.size()));
        }
      } catch (const StopRequested& stop) {
#pragma omp critical(sweep_failure)
        stopSignal = stop.signal;
      } catch (...) {
#pragma omp critical(sweep_failure)
        if (!failure) failure = std::current_exception();
      }
    }
    if (failure) std::rethrow_exception(failure);
    // Every rank learns whether one of them was asked to stop, and all stop together.
    if (const int signal = processes.agree(stopSignal)) throw StopRequested{signal};
    const std::vector<PointResult> gathered =
        processes.rank() == 0
            ? inGridOrder(processes.gather(results), roundCount, batch, processes.size())
            : processes.gather(results);
    std::exception_ptr refused;
    if (processes.rank() == 0) {
      summary.points += static_cast<std::int64_t>(gathered.size());
      for (const PointResult& r : gathered) summary.overflowed += r.overflowed ? 1 : 0;
      try {
        sink(roundFirst, gathered);
      } catch (...) {
        refused = std::current_exception();
      }
      if (reports) hooks.progress(std::min(points, roundFirst + round));
    }
    if (processes.broadcast(refused ? 1 : 0) != 0) {
      if (refused) std::rethrow_exception(refused);
      throw SweepAbandoned();
    }
  }
  return summary;
}

}  // namespace pendula::lab

// Following sweeps: chains of points along the first axis, each from its neighbour's
// final state.
#include "lab/sweep/run/following_sweep.h"

#include <omp.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "lab/base/lab_errors.h"
#include "lab/base/stop_signals.h"
#include "lab/sweep/run/ode_sweep_points.h"

namespace pendula::lab {

namespace {

// Chains stepped together: one AVX-512 register, two of AVX2.
constexpr std::int64_t kChainLanes = 8;

// The last state of every chain, in the model's own form.
struct ChainStates {
  std::vector<std::optional<SimState>> program;
  std::vector<std::optional<OdeState>> ode;
};

// Runs the chains' points at one place of their axis: chain c is grid point
// axisIndex * chains + c. Lanes go in fixed groups of chains, whatever the threads.
std::vector<PointResult> runPlace(const SweepSettings& settings, StepFunction step,
                                  std::int64_t axisIndex, std::int64_t chains,
                                  ChainStates& states) {
  std::vector<PointResult> results(static_cast<std::size_t>(chains));
  const bool ode = settings.model == LabModel::Ode;
  const bool alone = !ode && step != nullptr;
  const std::int64_t lanes = alone ? 1 : kChainLanes;
  const std::int64_t groups = (chains + lanes - 1) / lanes;
  std::exception_ptr failure;
  int stopSignal = 0;
#pragma omp parallel for schedule(dynamic, 1) num_threads(std::max(1, settings.threads))
  for (std::int64_t g = 0; g < groups; ++g) {
    try {
      const std::int64_t first = g * lanes;
      const std::int64_t count = std::min(lanes, chains - first);
      std::vector<SweepInputs> inputs;
      for (std::int64_t c = first; c < first + count; ++c) {
        SweepInputs in = settings.grid.inputsAt(settings.base, axisIndex * chains + c);
        if (!ode && states.program[c]) {
          // The program's state is floats, which the inputs hold exactly.
          const SimState& s = *states.program[c];
          in[SweepValue::RightAngle] = s.rightAngle;
          in[SweepValue::RightVelocity] = s.rightVelocity;
          in[SweepValue::LeftAngle] = s.leftAngle;
          in[SweepValue::LeftVelocity] = s.leftVelocity;
        }
        inputs.push_back(in);
      }
      std::vector<PointResult> measured;
      if (ode) {
        measured = measureOdeBatch(inputs, settings.ignore, settings.store, settings.measures,
                                   kMaxMeasuredSteps, std::span(states.ode).subspan(first, count));
      } else if (alone) {
        measured.push_back(measurePoint(inputs[0], settings.ignore, settings.store,
                                        settings.measures, step, &states.program[first]));
      } else {
        measured = measureBatch(inputs, settings.ignore, settings.store, settings.measures,
                                std::span(states.program).subspan(first, count));
      }
      std::move(measured.begin(), measured.end(), results.begin() + first);
    } catch (const StopRequested& stop) {
#pragma omp critical(follow_failure)
      stopSignal = stop.signal;
    } catch (...) {
#pragma omp critical(follow_failure)
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
  if (stopSignal != 0) throw StopRequested{stopSignal};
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
  SweepSummary summary;
  int stopSignal = 0;
  std::exception_ptr refused;
  if (processes.rank() == 0) {
    try {
      ChainStates states;
      states.program.resize(static_cast<std::size_t>(chains));
      states.ode.resize(static_cast<std::size_t>(chains));
      for (int pass = 0; pass < settings.passes(); ++pass) {
        // A falling pass ends in grid order only once it is done: it is kept until then.
        const bool rising = followedIndex(settings, pass, 0) == 0;
        std::vector<PointResult> kept(rising ? 0 : static_cast<std::size_t>(points));
        const std::int64_t offset = pass * points;
        for (std::int64_t place = 0; place < places; ++place) {
          const std::int64_t axisIndex = followedIndex(settings, pass, place);
          std::vector<PointResult> results = runPlace(settings, step, axisIndex, chains, states);
          for (const PointResult& r : results) summary.overflowed += r.overflowed ? 1 : 0;
          summary.points += chains;
          if (rising) {
            sink(offset + axisIndex * chains, results);
          } else {
            std::move(results.begin(), results.end(), kept.begin() + axisIndex * chains);
          }
          if (hooks.progress) hooks.progress(summary.points / settings.passes());
        }
        if (!rising) sink(offset, kept);
      }
    } catch (const StopRequested& stop) {
      stopSignal = stop.signal;
    } catch (const SweepAbandoned&) {
      throw;
    } catch (...) {
      refused = std::current_exception();
    }
  }
  // Every rank learns how rank 0's run ended, and all end alike.
  if (const int signal = processes.agree(stopSignal)) throw StopRequested{signal};
  if (processes.broadcast(refused ? 1 : 0) != 0) {
    if (refused) std::rethrow_exception(refused);
    throw SweepAbandoned();
  }
  return summary;
}

}  // namespace pendula::lab

// The sweeps the benchmarks time, and the bare trajectories of the same grid that form
// their floor.
#pragma once

#include <cstdint>
#include <vector>

#include "lab/step/guarded_step.h"
#include "lab/sweep/run/sweep_runner.h"

namespace pendula::bench {

// `points` runs of the start-up values of `model` with the drive amplitude from 0 to 2,
// each `steps` measured steps for the range of its angles, on `threads` threads.
lab::SweepSettings rangeSweep(std::int64_t points, std::int64_t steps, int threads,
                              lab::LabModel model = lab::LabModel::Program);

// The grid's runs as the sweep starts them, ready for guardedStepBatch (program model).
std::vector<Trajectory> startedTrajectories(const lab::SweepSettings& settings);

// Runs the sweep once, throws away its results, and returns the wall time in seconds.
double timeSweep(const lab::SweepSettings& settings);

// The wall time of `work()` in seconds.
template <typename Work>
double secondsOf(Work&& work);

}  // namespace pendula::bench

#include <chrono>

template <typename Work>
double pendula::bench::secondsOf(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

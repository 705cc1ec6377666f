// The benchmarks' sweep over the drive amplitude and its starting trajectories.
#include "timed_sweeps.h"

#include <benchmark/benchmark.h>

#include <span>

#include "lab/sweep/run/sweep_step.h"

namespace pendula::bench {

// Builds the settings of a one-axis sweep that the other two functions take: one turns its grid
// into starting trajectories, the other runs and times it.
lab::SweepSettings rangeSweep(std::int64_t points, std::int64_t steps, int threads,
                              lab::LabModel model) {
  lab::SweepSettings settings;
  settings.model = model;
  settings.base = lab::startUpInputs(model);
  settings.grid.axes.push_back({lab::SweepValue::DriveAmplitude, 0.0, 2.0, points, model});
  lab::checkGrid(settings.grid);
  // No step goes unmeasured, so points times `store` is the whole work: 64 points of 4000 steps
  // make 256000 trajectory-steps.
  settings.ignore = 0;
  settings.store = steps;
  settings.measures.range = true;
  settings.threads = threads;
  return settings;
}

std::vector<Trajectory> startedTrajectories(const lab::SweepSettings& settings) {
  std::vector<Trajectory> trajectories;
  // Grid order: element i is the run of point i.
  for (std::int64_t i = 0; i < settings.grid.points(); ++i) {
    const lab::RunStart run = lab::startRun(settings.grid.inputsAt(settings.base, i));
    trajectories.push_back({run.params, run.state, 0});
  }
  return trajectories;
}

double timeSweep(const lab::SweepSettings& settings) {
  return secondsOf([&] {
    lab::runSweep(settings, [](std::int64_t, std::span<const lab::PointResult> results) {
      // Marks the results as used, so that the compiler cannot drop the work that makes them.
      benchmark::DoNotOptimize(results.data());
    });
  });
}

}  // namespace pendula::bench

// A sweep's trajectory-steps per second on one core against the guarded batch step
// alone on the same trajectories, and its parallel efficiency on all cores; and the ode
// model's Lyapunov exponent against its bare batch step, and its spectrum against the
// Lyapunov exponent.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "fastest_round.h"
#include "lab/step/ode/ode_batch.h"
#include "lab/step/ode/ode_kernel.h"
#include "lab/sweep/run/ode_sweep_points.h"
#include "timed_sweeps.h"

namespace pendula::bench {
namespace {

// One core: 64 grid points of 4000 steps, about 0.1 s of a core.
constexpr std::int64_t kOneCorePoints = 64;
constexpr std::int64_t kOneCoreSteps = 4000;

// Each iteration times the floor and the sweep one after the other, so that a load on
// the machine weighs on both alike; the figure is the sweep's rate over the floor's.
void BM_SweepOneCore(benchmark::State& st) {
  const lab::SweepSettings settings = rangeSweep(kOneCorePoints, kOneCoreSteps, 1);
  double sweepSeconds = 0;
  double floorSeconds = 0;
  for (auto _ : st) {
    std::vector<Trajectory> trajectories = startedTrajectories(settings);
    floorSeconds += secondsOf([&] { guardedStepBatch(trajectories, kOneCoreSteps); });
    benchmark::DoNotOptimize(trajectories.data());
    const double seconds = timeSweep(settings);
    sweepSeconds += seconds;
    st.SetIterationTime(seconds);
  }
  const double trajectorySteps =
      static_cast<double>(kOneCorePoints * kOneCoreSteps) * static_cast<double>(st.iterations());
  st.counters["steps_per_s"] = trajectorySteps / sweepSeconds;
  st.counters["floor_steps_per_s"] = trajectorySteps / floorSeconds;
  st.counters["figure"] = floorSeconds / sweepSeconds;
}
BENCHMARK(BM_SweepOneCore)->UseManualTime()->Unit(benchmark::kMillisecond);

// All cores: 4096 points of 8000 steps, a few seconds of one core, enough small pieces
// for every thread to stay busy to the end.
constexpr std::int64_t kAllCoresPoints = 4096;
constexpr std::int64_t kAllCoresSteps = 8000;

// The machine's load average before it starts tells how many cores other work held.
// Each side counts its fastest round.
void BM_SweepAllCores(benchmark::State& st) {
  const int cores = omp_get_max_threads();
  double load = 0;
  if (getloadavg(&load, 1) == 1) st.counters["load"] = load;
  const lab::SweepSettings one = rangeSweep(kAllCoresPoints, kAllCoresSteps, 1);
  const lab::SweepSettings all = rangeSweep(kAllCoresPoints, kAllCoresSteps, cores);
  double oneSeconds = 0;
  double allSeconds = 0;
  for (auto _ : st) {
    const double oneRound = timeSweep(one);
    const double seconds = timeSweep(all);
    keepFastest(oneSeconds, oneRound);
    keepFastest(allSeconds, seconds);
    st.SetIterationTime(seconds);
  }
  st.counters["cores"] = cores;
  st.counters["speed_up"] = oneSeconds / allSeconds;
  st.counters["figure"] = oneSeconds / allSeconds / cores;
}
BENCHMARK(BM_SweepAllCores)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// All cores against what the machine itself gives on all cores: the guarded batch step
// alone on the same trajectories, shared over the same threads in pieces of eight.
// Independent work on every core runs slower per core than on one core alone where the
// cores share caches, memory or a clock; this figure leaves that out. Fastest rounds, as
// above.
void BM_SweepAllCoresAgainstFloor(benchmark::State& st) {
  const int cores = omp_get_max_threads();
  const lab::SweepSettings all = rangeSweep(kAllCoresPoints, kAllCoresSteps, cores);
  double floorSeconds = 0;
  double sweepSeconds = 0;
  for (auto _ : st) {
    std::vector<Trajectory> trajectories = startedTrajectories(all);
    const std::int64_t pieces = (kAllCoresPoints + 7) / 8;
    const double floorRound = secondsOf([&] {
#pragma omp parallel for schedule(dynamic, 1) num_threads(cores)
      for (std::int64_t piece = 0; piece < pieces; ++piece) {
        const std::size_t first = static_cast<std::size_t>(piece) * 8;
        guardedStepBatch(std::span(trajectories)
                             .subspan(first, std::min<std::size_t>(8, trajectories.size() - first)),
                         kAllCoresSteps);
      }
    });
    benchmark::DoNotOptimize(trajectories.data());
    const double seconds = timeSweep(all);
    keepFastest(floorSeconds, floorRound);
    keepFastest(sweepSeconds, seconds);
    st.SetIterationTime(seconds);
  }
  st.counters["cores"] = cores;
  st.counters["figure"] = floorSeconds / sweepSeconds;
}
BENCHMARK(BM_SweepAllCoresAgainstFloor)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The ode model on one core: 64 points of 32000 steps measuring `lyapunov`, which carries
// a tangent through the linearised step of every step, against the bare ode batch step
// of the same trajectories on the same kernel, the unavoidable work (goal: at most twice
// its time per trajectory-step); and, for comparison, against the same sweep measuring
// only `range`, the cheapest measure. Each iteration times the three one after the other;
// each counts its fastest round.
constexpr std::int64_t kOdePoints = 64;
constexpr std::int64_t kOdeSteps = 32000;
constexpr double kLyapunovGoal = 2;

// The grid's runs as the ode sweep starts them.
std::vector<lab::OdeTrajectory> startedOdeTrajectories(const lab::SweepSettings& settings) {
  std::vector<lab::OdeTrajectory> trajectories;
  for (std::int64_t i = 0; i < settings.grid.points(); ++i) {
    const lab::OdeRunStart run = lab::startOdeRun(settings.grid.inputsAt(settings.base, i));
    trajectories.push_back({run.params, run.state, 0});
  }
  return trajectories;
}

void BM_OdeSweepLyapunovAgainstBatch(benchmark::State& st) {
  const lab::SweepSettings range = rangeSweep(kOdePoints, kOdeSteps, 1, lab::LabModel::Ode);
  lab::SweepSettings lyapunov = range;
  lyapunov.measures = lab::SweepMeasures{};
  lyapunov.measures.lyapunov = true;
  const StepKernel kernel = lab::odeProcessKernel();
  double batchSeconds = 0;
  double rangeSeconds = 0;
  double lyapunovSeconds = 0;
  for (auto _ : st) {
    std::vector<lab::OdeTrajectory> trajectories = startedOdeTrajectories(range);
    keepFastest(batchSeconds,
                secondsOf([&] { lab::odeStepBatch(trajectories, kOdeSteps, kernel); }));
    benchmark::DoNotOptimize(trajectories.data());
    keepFastest(rangeSeconds, timeSweep(range));
    const double seconds = timeSweep(lyapunov);
    keepFastest(lyapunovSeconds, seconds);
    st.SetIterationTime(seconds);
  }
  const double trajectorySteps = static_cast<double>(kOdePoints * kOdeSteps);
  const double ratio = lyapunovSeconds / batchSeconds;
  st.counters["ns_per_step"] = lyapunovSeconds * 1e9 / trajectorySteps;
  st.counters["batch_ns_per_step"] = batchSeconds * 1e9 / trajectorySteps;
  st.counters["range_ns_per_step"] = rangeSeconds * 1e9 / trajectorySteps;
  st.counters["x_batch"] = ratio;
  st.counters["x_range"] = lyapunovSeconds / rangeSeconds;
  st.SetLabel("kernel " + std::string(lab::odeKernelName(kernel)) +
              (ratio <= kLyapunovGoal ? ", goal <= 2: met" : ", goal <= 2: NOT met"));
}
BENCHMARK(BM_OdeSweepLyapunovAgainstBatch)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// The ode model's spectrum on one core, four tangents kept orthonormal every step,
// against the same sweep measuring `lyapunov`, one tangent: the time per
// trajectory-step of each and their ratio (no goal is set). Each iteration times the two
// one after the other; each counts its fastest round.
void BM_OdeSweepSpectrumAgainstLyapunov(benchmark::State& st) {
  lab::SweepSettings lyapunov = rangeSweep(kOdePoints, kOdeSteps, 1, lab::LabModel::Ode);
  lyapunov.measures = lab::SweepMeasures{};
  lyapunov.measures.lyapunov = true;
  lab::SweepSettings spectrum = lyapunov;
  spectrum.measures = lab::SweepMeasures{};
  spectrum.measures.spectrum = true;
  double lyapunovSeconds = 0;
  double spectrumSeconds = 0;
  for (auto _ : st) {
    keepFastest(lyapunovSeconds, timeSweep(lyapunov));
    const double seconds = timeSweep(spectrum);
    keepFastest(spectrumSeconds, seconds);
    st.SetIterationTime(seconds);
  }
  const double trajectorySteps = static_cast<double>(kOdePoints * kOdeSteps);
  st.counters["ns_per_step"] = spectrumSeconds * 1e9 / trajectorySteps;
  st.counters["lyapunov_ns_per_step"] = lyapunovSeconds * 1e9 / trajectorySteps;
  st.counters["x_lyapunov"] = spectrumSeconds / lyapunovSeconds;
  st.SetLabel("kernel " + std::string(lab::odeKernelName(lab::odeProcessKernel())));
}
BENCHMARK(BM_OdeSweepSpectrumAgainstLyapunov)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pendula::bench

// A basin map on one core: 40 x 40 initial states of the pendula (both frictions 0.5,
// A = 1.3, W = 0.6667), 200 drive periods each (the last 64 of them read at the section),
// against the floor of the same runs measuring only the angles' range, the cheapest
// measure the sweep's runner has. Goals: the map's cost per trajectory-step within 1.5x
// that floor; a 500 x 500 map under 2 minutes on 15 cores (its time scaled from this map).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "fastest_round.h"
#include "lab/basins/basin_job.h"

namespace pendula::bench {
namespace {

constexpr double kBasinGoal = 1.5;

lab::BasinOptions basinOptions() {
  lab::BasinOptions o;
  o.sweep.model = "ode";
  o.sweep.vary = {"right-angle=-3:3:40", "right-velocity=-3:3:40"};
  o.sweep.values[static_cast<int>(lab::SweepValue::RightFriction)] = ".5";
  o.sweep.values[static_cast<int>(lab::SweepValue::LeftFriction)] = ".5";
  o.sweep.values[static_cast<int>(lab::SweepValue::DriveAmplitude)] = "1.3";
  o.sweep.values[static_cast<int>(lab::SweepValue::DriveFrequency)] = ".6667";
  // 136 drive periods of 9.42 time units at 0.02, then the 64 measured.
  o.sweep.ignore = "64000";
  o.sweep.threads = "1";
  o.sweep.quiet = true;
  o.sections = "64";
  o.output = (std::filesystem::temp_directory_path() / "pendula-basins-bench.csv").string();
  return o;
}

template <class F>
double secondsOf(F&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_BasinMapAgainstRangeSweep(benchmark::State& st) {
  const lab::BasinOptions basins = basinOptions();
  lab::SweepOptions range = basins.sweep;
  range.measures = {"range"};
  range.store = "30155";  // the 64 measured drive periods in steps
  double basinSeconds = 0, floorSeconds = 0;
  for (auto _ : st) {
    std::ostringstream quiet;
    lab::SweepSettings settings = lab::sweepSettingsFrom([&] {
      lab::SweepOptions o = range;
      o.output = "unused.csv";
      return o;
    }());
    keepFastest(floorSeconds, secondsOf([&] {
                  lab::runSweep(settings, [](std::int64_t, std::span<const lab::PointResult>) {});
                }));
    const double seconds = secondsOf([&] {
      if (lab::runBasins(basins, quiet, quiet) != 0) st.SkipWithError("the basins failed");
    });
    keepFastest(basinSeconds, seconds);
    st.SetIterationTime(seconds);
  }
  std::filesystem::remove(basins.output);
  const double ratio = basinSeconds / floorSeconds;
  // 500 x 500 points on 15 cores, from 40 x 40 on one.
  const double full = basinSeconds * (500.0 * 500.0) / (40.0 * 40.0) / 15;
  st.counters["x_range"] = ratio;
  st.counters["s_500x500_15_cores"] = full;
  st.SetLabel(ratio <= kBasinGoal && full <= 120 ? "goals <= 1.5x, < 2 min: met"
                                                 : "goals <= 1.5x, < 2 min: NOT met");
}
BENCHMARK(BM_BasinMapAgainstRangeSweep)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pendula::bench

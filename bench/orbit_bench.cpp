// Finding a periodic orbit and following one. Finding: the README's A = 1.15 drive, its motion
// simulated for 200 drive periods and then Newton's method with the variational equations, against
// the floor of simulating the same motion alone (the drive periods a search must integrate anyway).
// Goal: under 20 ms for the whole search. Each side counts its fastest round.
#include <benchmark/benchmark.h>

#include <chrono>

#include "fastest_round.h"
#include "lab/orbits/orbit_continuation.h"
#include "lab/orbits/periodic_orbit.h"

namespace pendula::bench {
namespace {

constexpr double kOrbitGoalSeconds = 0.020;

lab::OrbitSearch readmeSearch() {
  lab::OrbitSearch search;
  search.params.rightFriction = .5;
  search.params.driveAmplitude = 1.15;
  search.params.driveFrequency = .6667;
  return search;
}

template <class F>
double secondsOf(F&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PeriodicOrbitAgainstItsSimulation(benchmark::State& st) {
  const lab::OrbitSearch search = readmeSearch();
  const lab::MapState start{0, 3, 0, 0};
  double searchSeconds = 0, floorSeconds = 0;
  for (auto _ : st) {
    keepFastest(floorSeconds,
                secondsOf([&] { benchmark::DoNotOptimize(lab::periodOfMotion(search, start)); }));
    const double seconds = secondsOf([&] {
      const lab::OrbitOutcome outcome = lab::findPeriodicOrbit(search, start);
      if (!outcome.found) st.SkipWithError("no orbit found");
      benchmark::DoNotOptimize(outcome.orbit.multipliers);
    });
    keepFastest(searchSeconds, seconds);
    st.SetIterationTime(seconds);
  }
  st.counters["ms"] = searchSeconds * 1e3;
  st.counters["x_simulation"] = searchSeconds / floorSeconds;
  st.SetLabel(searchSeconds <= kOrbitGoalSeconds ? "goal < 20 ms: met" : "goal < 20 ms: NOT met");
}
BENCHMARK(BM_PeriodicOrbitAgainstItsSimulation)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// Following the period-1 orbit of both frictions 0.5 through the drive's amplitude for
// 1000 points with every bifurcation test, against the floor of the same number of
// Jacobian-carrying maps alone (one a point: a corrector needs at least one).
// Goal: 1000 points under 10 s on one core.
constexpr double kContinuationGoalSeconds = 10;

void BM_ContinuedBranchOf1000Points(benchmark::State& st) {
  lab::ContinuationSettings settings;
  settings.search.params.rightFriction = .5;
  settings.search.params.leftFriction = .5;
  settings.search.params.driveFrequency = .6667;
  settings.search.settle = 400;
  settings.start = {0, 3, 0, 0};
  settings.from = 1.27;
  settings.to = 100;  // far: the branch ends by its point count
  settings.step = 0.001;
  settings.maxPoints = 1000;
  double branchSeconds = 0, floorSeconds = 0;
  std::size_t points = 0;
  for (auto _ : st) {
    const lab::DrivePeriodMap map{settings.search.params, 0, 1};
    lab::MapMatrix jacobian;
    keepFastest(floorSeconds, secondsOf([&] {
                  lab::MapState x{-2.8, -0.6, -0.5, -0.4};
                  for (int i = 0; i < 1000; ++i)
                    benchmark::DoNotOptimize(map.withJacobian(x, jacobian));
                }));
    const double seconds = secondsOf([&] {
      const lab::ContinuationOutcome outcome = lab::continueOrbit(settings);
      points = outcome.points.size();
    });
    keepFastest(branchSeconds, seconds);
    st.SetIterationTime(seconds);
  }
  st.counters["points"] = static_cast<double>(points);
  st.counters["s"] = branchSeconds;
  st.counters["x_maps"] = branchSeconds / floorSeconds;
  st.SetLabel(branchSeconds <= kContinuationGoalSeconds && points >= 1000 ? "goal < 10 s: met"
                                                                          : "goal < 10 s: NOT met");
}
BENCHMARK(BM_ContinuedBranchOf1000Points)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pendula::bench

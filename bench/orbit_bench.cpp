// Finding a periodic orbit: the README's A = 1.15 drive, its motion simulated for 200 drive
// periods and then Newton's method with the variational equations, against the floor of
// simulating the same motion alone (the drive periods a search must integrate anyway).
// Goal: under 20 ms for the whole search. Each side counts its fastest round.
#include <benchmark/benchmark.h>

#include <chrono>

#include "fastest_round.h"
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

}  // namespace
}  // namespace pendula::bench

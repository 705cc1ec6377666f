// The explorer's session on all cores: the first coarse pass of a 640 x 480 view, the
// whole view, the session's cost per trajectory-step against a bare sweep of the same
// points, how soon a new view takes the workers from an old one, and a snapshot's cost.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "fastest_round.h"
#include "lab/explore/explore_session.h"
#include "timed_sweeps.h"

namespace pendula::bench {
namespace {

using lab::ExploreProgress;
using lab::ExploreSession;
using lab::ExploreView;

constexpr std::int64_t kColumns = 640;
constexpr std::int64_t kRows = 480;

// The map of the explorer's first example: drive amplitude across, frequency up.
ExploreView mapView(std::int64_t columns, std::int64_t rows, const char* store) {
  lab::SweepOptions options;
  options.model = "ode";
  options.vary = {"drive-amplitude=0:1.5", "drive-frequency=0.3:1.5"};
  options.values[static_cast<int>(lab::SweepValue::RightFriction)] = ".5";
  options.store = store;
  options.measures = {"lyapunov"};
  return lab::firstView(options, columns, rows);
}

// Round `round`'s view: a slightly different zoom each time, so that none comes back
// from the session's history.
ExploreView roundView(const ExploreView& view, int round) {
  return lab::zoomedView(view, 0, 1.5 - 1e-4 * (round + 1), 0.3, 1.5);
}

template <typename Ready>
void waitFor(const ExploreSession& session, Ready ready) {
  while (!ready(session.progress())) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void noteLoad(benchmark::State& st) {
  double load = 0;
  if (getloadavg(&load, 1) == 1) st.counters["load"] = load;
  st.counters["cores"] = omp_get_max_threads();
}

void BM_ExploreFirstPass(benchmark::State& st) {
  noteLoad(st);
  ExploreSession session;
  const ExploreView first = mapView(kColumns, kRows, "2000");
  const ExploreView idle = mapView(2, 2, "10");
  double fastest = 0;
  double showSeconds = 0;  // of the show() call itself, which makes the view's storage
  int round = 0;
  std::int64_t cells = 0;
  for (auto _ : st) {
    const ExploreView view = roundView(first, round++);
    double showing = 0;
    const double seconds = secondsOf([&] {
      showing = secondsOf([&] { session.show(view); });
      waitFor(session, [](const ExploreProgress& p) { return p.passesDone >= 1; });
    });
    keepFastest(showSeconds, showing);
    cells = static_cast<std::int64_t>(lab::progressiveGridOf(view).cellsOfPass(0).size());
    session.show(idle);
    session.waitUntilFinished();
    session.waitUntilIdle();
    keepFastest(fastest, seconds);
    st.SetIterationTime(seconds);
  }
  st.counters["seconds"] = fastest;
  st.counters["cells"] = static_cast<double>(cells);
  st.counters["show_ms"] = showSeconds * 1e3;
}
BENCHMARK(BM_ExploreFirstPass)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ExploreFullView(benchmark::State& st) {
  noteLoad(st);
  ExploreSession session;
  const ExploreView first = mapView(kColumns, kRows, "2000");
  double fastest = 0;
  int round = 0;
  for (auto _ : st) {
    const ExploreView view = roundView(first, round++);
    const double seconds = secondsOf([&] {
      session.show(view);
      session.waitUntilFinished();
    });
    keepFastest(fastest, seconds);
    st.SetIterationTime(seconds);
  }
  st.counters["seconds"] = fastest;
  st.counters["steps_per_s"] = static_cast<double>(kColumns * kRows * 2000) / fastest;
}
BENCHMARK(BM_ExploreFullView)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// The processor time of the whole process so far, every thread's.
double processSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The session's cost per trajectory-step over the sweep's for the same grid on the same
// number of threads, 1 being the same cost: in processor time ("figure"), which other
// work on a shared machine disturbs less, and in wall time ("wall_figure").
void BM_ExploreAgainstSweep(benchmark::State& st) {
  noteLoad(st);
  const int cores = omp_get_max_threads();
  ExploreSession session(cores);
  const ExploreView first = mapView(320, 240, "2000");
  double sessionSeconds = 0, sweepSeconds = 0;
  double sessionProcessor = 0, sweepProcessor = 0;
  int round = 0;
  for (auto _ : st) {
    const ExploreView view = roundView(first, round++);
    lab::SweepSettings settings = view.settings;
    settings.threads = cores;
    const double before = processSeconds();
    keepFastest(sweepSeconds, timeSweep(settings));
    const double between = processSeconds();
    const double seconds = secondsOf([&] {
      session.show(view);
      session.waitUntilFinished();
    });
    keepFastest(sweepProcessor, between - before);
    keepFastest(sessionProcessor, processSeconds() - between);
    keepFastest(sessionSeconds, seconds);
    st.SetIterationTime(seconds);
  }
  st.counters["figure"] = sessionProcessor / sweepProcessor;
  st.counters["wall_figure"] = sessionSeconds / sweepSeconds;
}
BENCHMARK(BM_ExploreAgainstSweep)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

// From show() of a small view while every worker runs cells of long runs (200000 steps
// each) to the moment no worker runs one any more and the small view is done.
void BM_ExploreCancel(benchmark::State& st) {
  noteLoad(st);
  const int cores = omp_get_max_threads();
  ExploreSession session(cores);
  const ExploreView endless = mapView(400, 400, "200000");
  const ExploreView small = mapView(2, 2, "10");
  double slowest = 0;
  int round = 0;
  for (auto _ : st) {
    session.show(roundView(endless, round++));
    waitFor(session, [&](const ExploreProgress& p) { return p.busyWorkers == cores; });
    const double seconds = secondsOf([&] {
      session.show(small);
      session.waitUntilFinished();
      session.waitUntilIdle();
    });
    slowest = std::max(slowest, seconds);
    st.SetIterationTime(seconds);
  }
  st.counters["slowest_ms"] = slowest * 1e3;
}
BENCHMARK(BM_ExploreCancel)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// A snapshot of a finished 640 x 480 view into the same storage each time, as the
// window takes one a frame.
void BM_ExploreSnapshot(benchmark::State& st) {
  ExploreSession session;
  session.show(mapView(kColumns, kRows, "50"));
  session.waitUntilFinished();
  lab::ExploreSnapshot snapshot;
  for (auto _ : st) {
    session.snapshotInto(snapshot);
    benchmark::DoNotOptimize(snapshot.results.data());
  }
}
BENCHMARK(BM_ExploreSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pendula::bench

// What one step, one displayed pass and a whole transient pass cost, next to the
// floor that a step cannot go below: its twelve extended-precision sines and the
// arithmetic around them.
#include <benchmark/benchmark.h>

#include <cmath>

#include "main/swing2.h"
#include "services/font.h"

namespace pendula {

// Reaches into the run loop for single passes.
struct Swing2Probe {
  static void prepare(Swing2& swing2, Machine& machine) {
    machine.screen.setScreenMode(kModeVga);
    swing2.setup_ = {3, 480, 2.4f, 1.2f, 2.7f};
    machine.screen.setWindow(-100, -50, 300, 150);
    setDefaults(swing2.params_, swing2.state_);
    swing2.view_ = computeConstants();
    swing2.restart();
  }
  static void pass(Swing2& swing2) { swing2.pass(); }
  static void transient(Swing2& swing2, std::int16_t steps) {
    swing2.control_.pointsToIgnore = steps;
    swing2.control_.pointsToStore = 1;
    swing2.screen_.moveCursor(1, 1);
    swing2.runTransient();
  }
  static SimState& state(Swing2& swing2) { return swing2.state_; }
};

namespace {

// A front-end that never has a key and never waits.
class SilentFrontend : public Frontend {
 public:
  std::string poll(const Screen&) override { return ""; }
  void idle(const Screen&) override {}
  void sleepFor(std::chrono::microseconds) override {}
  void shutdown(const Screen&) override {}
};

const FontSet& fonts() {
  static const FontSet loaded = loadConsoleFonts();
  return loaded;
}

void BM_Step(benchmark::State& st) {
  PendulumParams params;
  SimState state;
  setDefaults(params, state);
  params.halfStep = params.stepSize / 2;
  params.sixthStep = params.stepSize / 6;
  for (auto _ : st) {
    rk4Step(params, state);
    state.time = static_cast<float>(static_cast<long double>(state.time) + params.stepSize);
    benchmark::DoNotOptimize(state);
  }
}
BENCHMARK(BM_Step);

// The floor of a step: four evaluations of three extended-precision sines each, and
// the products and sums that combine them, with no checks and no stores between.
void BM_StepFloor(benchmark::State& st) {
  volatile long double seed = 0.1L;
  long double y[4] = {seed, 3, 0, 0};
  long double t = 0;
  for (auto _ : st) {
    long double k[4][4];
    long double point[4] = {y[0], y[1], y[2], y[3]};
    long double time = t;
    for (int e = 0; e < 4; ++e) {
      k[e][0] = point[1];
      k[e][1] =
          (-0.01L * point[1] - std::sin(point[0])) + (point[2] - point[0]) * 0.2L + std::sin(time);
      k[e][2] = point[3];
      k[e][3] = (-0.01L * point[3] - std::sin(point[2])) + (point[0] - point[2]) * 0.2L;
      const long double h = e < 2 ? 0.01L : 0.02L;
      for (int c = 0; c < 4; ++c) point[c] = h * k[e][c] + y[c];
      time = t + h;
    }
    for (int c = 0; c < 4; ++c) {
      y[c] = ((k[0][c] + k[3][c]) + (k[1][c] + k[2][c]) * 2) * (0.02L / 6) + y[c];
    }
    t += 0.02L;
    benchmark::DoNotOptimize(y);
  }
}
BENCHMARK(BM_StepFloor);

// The run loop on a VGA screen, restarted and ready for its first pass.
struct PreparedRun {
  SilentFrontend frontend;
  Machine machine{fonts(), frontend};
  Swing2 swing2{machine};
  PreparedRun() { Swing2Probe::prepare(swing2, machine); }
};

void BM_PassWithDrawing(benchmark::State& st) {
  PreparedRun run;
  for (auto _ : st) {
    Swing2Probe::pass(run.swing2);
    // Keep the count below the save trigger and the store in use.
    SimState& state = Swing2Probe::state(run.swing2);
    if (state.stepCount > 30000) state.stepCount = 1;
  }
}
BENCHMARK(BM_PassWithDrawing);

void BM_TransientPass32000(benchmark::State& st) {
  PreparedRun run;
  for (auto _ : st) {
    Swing2Probe::transient(run.swing2, 32000);
    benchmark::DoNotOptimize(Swing2Probe::state(run.swing2));
  }
}
BENCHMARK(BM_TransientPass32000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pendula

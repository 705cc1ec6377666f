// What one step, one displayed pass and a whole transient pass cost; their floor, the
// minimal step, is in guarded_step_bench.cpp.
#include <benchmark/benchmark.h>

#include "main/swing2.h"
#include "services/screen/font.h"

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

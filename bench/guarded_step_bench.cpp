// What the guarded step costs, alone and in batches on each kernel this CPU has, next
// to the minimal floor of a reference step; and how often a formula falls back.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "lab/step/guarded_step.h"
#include "main/pendulum_model.h"
#include "services/runtime/number_forms.h"

namespace pendula {
namespace {

PendulumParams benchParams() {
  PendulumParams params;
  SimState state;
  setDefaults(params, state);
  params.halfStep = storeSingle(static_cast<long double>(params.stepSize) / 2);
  params.sixthStep = storeSingle(static_cast<long double>(params.stepSize) / 6);
  return params;
}

SimState benchState() {
  PendulumParams params;
  SimState state;
  setDefaults(params, state);
  return state;
}

// The floor of a reference step: its twelve extended-precision sines and the
// Runge-Kutta arithmetic of its formulas, each stored as a float, and nothing else (no
// checks, no other loads or stores of extended values).
void BM_StepFloorMinimal(benchmark::State& st) {
  using L = long double;
  const PendulumParams p = benchParams();
  float y[4] = {0, 3, 0, 0};
  float t = 0;
  for (auto _ : st) {
    float k[4][4];
    float point[4] = {y[0], y[1], y[2], y[3]};
    float time = t;
    for (int e = 0; e < 4; ++e) {
      k[e][0] = point[1];
      k[e][1] = static_cast<float>(((-L{p.rightFriction}) * point[1] - sinl(point[0])) +
                                   (L{point[2]} - point[0]) * p.coupling +
                                   sinl(L{p.driveFrequency} * time) * p.driveAmplitude);
      k[e][2] = point[3];
      k[e][3] = static_cast<float>(((-L{p.leftFriction}) * point[3] - sinl(point[2])) +
                                   (L{point[0]} - point[2]) * p.coupling);
      if (e == 3) break;
      const float h = e < 2 ? p.halfStep : p.stepSize;
      for (int c = 0; c < 4; ++c) point[c] = static_cast<float>(L{h} * k[e][c] + y[c]);
      time = static_cast<float>(L{t} + h);
    }
    for (int c = 0; c < 4; ++c) {
      y[c] = static_cast<float>(
          ((L{k[0][c]} + k[3][c]) + (L{k[1][c]} + k[2][c]) * 2) * p.sixthStep + y[c]);
    }
    t = static_cast<float>(L{t} + p.stepSize);
    benchmark::DoNotOptimize(y);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_StepFloorMinimal);

void reportFallbacks(benchmark::State& st, const GuardStats& stats) {
  st.counters["formulas"] = static_cast<double>(stats.formulas);
  st.counters["fallbacks"] = static_cast<double>(stats.fallbacks);
}

void BM_GuardedStep(benchmark::State& st) {
  const PendulumParams params = benchParams();
  SimState state = benchState();
  GuardStats stats;
  for (auto _ : st) {
    guardedRk4Step(params, state, &stats);
    state.time = guardedTimeAfterStep(state.time, params.stepSize, &stats);
    benchmark::DoNotOptimize(state);
  }
  reportFallbacks(st, stats);
}
BENCHMARK(BM_GuardedStep);

// 256 trajectories of the start-up values with different start velocities, 16 steps a
// run: one iteration is 4096 trajectory-steps.
constexpr int kBatchTrajectories = 256;
constexpr int kBatchSteps = 16;

void batchOn(benchmark::State& st, StepKernel kernel) {
  if (!stepKernelAvailable(kernel)) {
    st.SkipWithError("this CPU lacks the instruction set");
    return;
  }
  std::vector<Trajectory> batch;
  for (int i = 0; i < kBatchTrajectories; ++i) {
    SimState state = benchState();
    state.rightVelocity = storeSingle(1 + i / 64.0L);
    state.leftAngle = storeSingle(i / 512.0L);
    batch.push_back({benchParams(), state, 0});
  }
  GuardStats stats;
  for (auto _ : st) {
    guardedStepBatch(batch, kBatchSteps, kernel, &stats);
    benchmark::DoNotOptimize(batch.data());
  }
  reportFallbacks(st, stats);
}

void BM_GuardedBatch4096Scalar(benchmark::State& st) { batchOn(st, StepKernel::Scalar); }
void BM_GuardedBatch4096Avx2(benchmark::State& st) { batchOn(st, StepKernel::Avx2); }
void BM_GuardedBatch4096Avx512(benchmark::State& st) { batchOn(st, StepKernel::Avx512); }
BENCHMARK(BM_GuardedBatch4096Scalar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuardedBatch4096Avx2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuardedBatch4096Avx512)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pendula

// The ode model's batch step per trajectory-step on each kernel, and ratios measured in
// the same run: AVX2 against its floor, the same batch with SLEEF's ordinary AVX2 sine
// (FMA inside the sine, nothing else changed; goal x_floor <= 1.2, and <= 25 ns a
// trajectory-step); AVX-512 against AVX2 (goal x_avx2 <= 0.65); and on each kernel the
// batch carrying a tangent for each trajectory, the Lyapunov exponent's, against the
// bare batch (goal x_bare <= 2).
#include <benchmark/benchmark.h>
#include <x86intrin.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "fastest_round.h"
#include "lab/step/guarded_step.h"
#include "lab/step/ode/ode_batch.h"
#include "lab/step/ode/ode_model.h"
#include "lab/step/ode/ode_sine.h"
#include "lab/step/ode/ode_tangent.h"

// The floor's batch, compiled for AVX2 without FMA as the kernel is.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

extern "C" __m256d Sleef_sind4_u35avx2(__m256d);
extern "C" __m256d Sleef_cosd4_u35avx2(__m256d);
extern "C" __m256d Sleef_logd4_u35avx2(__m256d);

#include "lab/step/ode/ode_avx2_ops.h"
#include "lab/step/ode/ode_batch_lanes.h"

namespace pendula::lab {
namespace {

// The floor's batch carries no tangent; the cosine and logarithm are there for the lanes'
// tangent step, which the batch holds whether it runs or not.
struct OrdinaryFunctions {
  [[gnu::always_inline]] static inline __m256d sine(__m256d x) { return Sleef_sind4_u35avx2(x); }
  [[gnu::always_inline]] static inline __m256d cosine(__m256d x) { return Sleef_cosd4_u35avx2(x); }
  [[gnu::always_inline]] static inline __m256d logarithm(__m256d x) {
    return Sleef_logd4_u35avx2(x);
  }
};

void floorBatch(std::span<OdeTrajectory> trajectories, std::int64_t steps) {
  ode::runBatch<ode::Avx2Ops<OrdinaryFunctions>>(trajectories, steps, nullptr);
}

}  // namespace
}  // namespace pendula::lab

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace pendula::lab {
namespace {

// 256 trajectories of the default parameters, their right pendulum turning over at
// different speeds, 200 steps a round: 51200 trajectory-steps.
constexpr int kTrajectories = 256;
constexpr std::int64_t kSteps = 200;
constexpr double kTrajectorySteps = kTrajectories * static_cast<double>(kSteps);

std::vector<OdeTrajectory> benchBatch() {
  std::vector<OdeTrajectory> batch;
  for (int i = 0; i < kTrajectories; ++i) {
    batch.push_back({OdeParams{}, odeStart(0.1, 1 + i / 64.0, i / 512.0, 0), 0});
  }
  return batch;
}

// The seconds of one round of `run` on a fresh batch.
template <class Run>
double roundSeconds(Run run) {
  std::vector<OdeTrajectory> batch = benchBatch();
  const auto start = std::chrono::steady_clock::now();
  run(std::span<OdeTrajectory>(batch));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  benchmark::DoNotOptimize(batch.data());
  return seconds;
}

double kernelRound(StepKernel kernel) {
  return roundSeconds([kernel](std::span<OdeTrajectory> b) { odeStepBatch(b, kSteps, kernel); });
}

double nanosecondsPerStep(double seconds) { return seconds * 1e9 / kTrajectorySteps; }

void batchOn(benchmark::State& st, StepKernel kernel) {
  if (!stepKernelAvailable(kernel)) {
    st.SkipWithError("this CPU lacks the instruction set");
    return;
  }
  double fastest = 0;
  for (auto _ : st) {
    const double seconds = kernelRound(kernel);
    bench::keepFastest(fastest, seconds);
    st.SetIterationTime(seconds);
  }
  st.counters["ns_per_step"] = nanosecondsPerStep(fastest);
}

void BM_OdeBatchScalar(benchmark::State& st) { batchOn(st, StepKernel::Scalar); }
void BM_OdeBatchAvx2(benchmark::State& st) { batchOn(st, StepKernel::Avx2); }
void BM_OdeBatchAvx512(benchmark::State& st) { batchOn(st, StepKernel::Avx512); }
BENCHMARK(BM_OdeBatchScalar)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OdeBatchAvx2)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OdeBatchAvx512)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Each iteration times both sides one after the other, each counting its fastest round.
void BM_OdeBatchAvx2AgainstFloor(benchmark::State& st) {
  if (!stepKernelAvailable(StepKernel::Avx2)) {
    st.SkipWithError("this CPU lacks the instruction set");
    return;
  }
  double floor = 0, kernel = 0;
  for (auto _ : st) {
    bench::keepFastest(floor,
                       roundSeconds([](std::span<OdeTrajectory> b) { floorBatch(b, kSteps); }));
    const double seconds = kernelRound(StepKernel::Avx2);
    bench::keepFastest(kernel, seconds);
    st.SetIterationTime(seconds);
  }
  st.counters["ns_per_step"] = nanosecondsPerStep(kernel);
  st.counters["floor_ns_per_step"] = nanosecondsPerStep(floor);
  st.counters["x_floor"] = kernel / floor;
}
BENCHMARK(BM_OdeBatchAvx2AgainstFloor)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_OdeBatchAvx512AgainstAvx2(benchmark::State& st) {
  if (!stepKernelAvailable(StepKernel::Avx512)) {
    st.SkipWithError("this CPU lacks the instruction set");
    return;
  }
  double avx2 = 0, avx512 = 0;
  for (auto _ : st) {
    bench::keepFastest(avx2, kernelRound(StepKernel::Avx2));
    const double seconds = kernelRound(StepKernel::Avx512);
    bench::keepFastest(avx512, seconds);
    st.SetIterationTime(seconds);
  }
  st.counters["ns_per_step"] = nanosecondsPerStep(avx512);
  st.counters["avx2_ns_per_step"] = nanosecondsPerStep(avx2);
  st.counters["x_avx2"] = avx512 / avx2;
}
BENCHMARK(BM_OdeBatchAvx512AgainstAvx2)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Each iteration times the bare batch and the batch with tangents one after the other,
// each counting its fastest round.
void tangentsOn(benchmark::State& st, StepKernel kernel) {
  if (!stepKernelAvailable(kernel)) {
    st.SkipWithError("this CPU lacks the instruction set");
    return;
  }
  double bare = 0, carrying = 0;
  for (auto _ : st) {
    bench::keepFastest(bare, kernelRound(kernel));
    std::vector<OdeTangent> tangents(kTrajectories);
    const double seconds = roundSeconds(
        [&](std::span<OdeTrajectory> b) { odeStepBatch(b, tangents, kSteps, kernel); });
    benchmark::DoNotOptimize(tangents.data());
    bench::keepFastest(carrying, seconds);
    st.SetIterationTime(seconds);
  }
  st.counters["ns_per_step"] = nanosecondsPerStep(carrying);
  st.counters["bare_ns_per_step"] = nanosecondsPerStep(bare);
  st.counters["x_bare"] = carrying / bare;
}

void BM_OdeTangentsScalar(benchmark::State& st) { tangentsOn(st, StepKernel::Scalar); }
void BM_OdeTangentsAvx2(benchmark::State& st) { tangentsOn(st, StepKernel::Avx2); }
void BM_OdeTangentsAvx512(benchmark::State& st) { tangentsOn(st, StepKernel::Avx512); }
BENCHMARK(BM_OdeTangentsScalar)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OdeTangentsAvx2)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OdeTangentsAvx512)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pendula::lab

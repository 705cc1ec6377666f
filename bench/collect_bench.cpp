// A batch collection of 10^6 samples written to both .dat files, against its floor in
// the same run: the 10^6 bare steps (and time advances) it cannot do without, with the
// guarded step it uses by default and with the reference step of --reference-step.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>

#include "lab/collect/collect.h"
#include "lab/step/guarded_step.h"
#include "main/pendulum_model.h"
#include "services/runtime/number_forms.h"

namespace {

// Times a full collection of samples to two files and, separately, a loop that only steps the
// model in memory, so the gap between them is the cost of everything around the step. Each side
// exists once per kind of step, guarded and reference, and a collection should be compared with
// the loop of the same kind. The sample count is shared by both sides, so their times compare
// directly.
constexpr std::int64_t kSamples = 1'000'000;

void collectOnce(benchmark::State& state, bool referenceStep) {
  const auto directory = std::filesystem::temp_directory_path();
  pendula::lab::CollectSettings settings;
  settings.store = kSamples;
  settings.referenceStep = referenceStep;
  settings.leftFile = (directory / "pendula-bench-l.dat").string();
  settings.rightFile = (directory / "pendula-bench-r.dat").string();
  for (auto _ : state) {
    // Both outputs are created and committed inside the loop, so each iteration's time includes
    // opening and finishing the files; their removal comes after the timing.
    pendula::lab::FileOutput left(*settings.leftFile);
    pendula::lab::FileOutput right(*settings.rightFile);
    pendula::lab::collectInto(settings, {&left, &right, nullptr}, nullptr);
    left.commit();
    right.commit();
  }
  std::filesystem::remove(*settings.leftFile);
  std::filesystem::remove(*settings.rightFile);
}

void BM_Collect1M(benchmark::State& state) { collectOnce(state, false); }
BENCHMARK(BM_Collect1M)->Unit(benchmark::kMillisecond);

void BM_Collect1MReference(benchmark::State& state) { collectOnce(state, true); }
BENCHMARK(BM_Collect1MReference)->Unit(benchmark::kMillisecond);

// The step is a template argument, so each instantiation calls a function fixed at compile time.
template <void (*step)(const pendula::PendulumParams&, pendula::SimState&)>
void bareSteps(benchmark::State& state) {
  for (auto _ : state) {
    pendula::PendulumParams params;
    pendula::SimState model;
    // Starting again from the defaults makes each iteration step the same trajectory.
    pendula::setDefaults(params, model);
    // These fractions derive from stepSize, so they must follow setDefaults; each is divided in
    // long double and then stored as a float.
    params.halfStep = pendula::storeSingle(static_cast<long double>(params.stepSize) / 2);
    params.sixthStep = pendula::storeSingle(static_cast<long double>(params.stepSize) / 6);
    for (std::int64_t n = 0; n < kSamples; ++n) {
      step(params, model);
      model.time = pendula::storeSingle(static_cast<long double>(model.time) + params.stepSize);
    }
    // Keeps the compiler from discarding the loop, whose result is otherwise unused.
    benchmark::DoNotOptimize(model);
  }
}

// Gives the guarded step the exact two-parameter signature the template needs, since default
// arguments are not part of a function pointer's type.
void guardedStep(const pendula::PendulumParams& params, pendula::SimState& model) {
  pendula::guardedRk4Step(params, model);
}

void BM_BareSteps1M(benchmark::State& state) { bareSteps<pendula::rk4Step>(state); }
BENCHMARK(BM_BareSteps1M)->Unit(benchmark::kMillisecond);

void BM_BareGuardedSteps1M(benchmark::State& state) { bareSteps<guardedStep>(state); }
BENCHMARK(BM_BareGuardedSteps1M)->Unit(benchmark::kMillisecond);

}  // namespace

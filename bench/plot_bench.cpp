// Pictures of ten million samples: the time to build and render each line kind and a
// section, as SVG and PNG, and the size of the SVG. The floor is one pass over the
// samples that finds their range, the least any picture of them must do; each run
// reports its ratio to the floor (x_floor) measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "lab/figure/plot_render.h"
#include "lab/plot/plot_kinds.h"
#include "main/pendulum_model.h"
#include "services/runtime/number_forms.h"

namespace {

using namespace pendula;
using namespace pendula::lab;

constexpr std::size_t kSamples = 10'000'000;

// A run of the reference step with the start-up values: the right pendulum turns over
// and the two exchange energy irregularly, so no column of the picture is trivial.
const LoadedInput& bigRun() {
  static const LoadedInput input = [] {
    PendulumParams p;
    SimState s;
    setDefaults(p, s);
    p.halfStep = storeSingle(static_cast<long double>(p.stepSize) / 2);
    p.sixthStep = storeSingle(static_cast<long double>(p.stepSize) / 6);
    Trajectory run;
    for (auto* column :
         {&run.time, &run.rightAngle, &run.rightVelocity, &run.leftAngle, &run.leftVelocity}) {
      column->reserve(kSamples);
    }
    run.step.reserve(kSamples);
    for (std::size_t i = 0; i < kSamples; ++i) {
      rk4Step(p, s);
      s.time = storeSingle(static_cast<long double>(s.time) + p.stepSize);
      run.step.push_back(static_cast<std::int64_t>(i + 1));
      run.time.push_back(s.time);
      run.rightAngle.push_back(s.rightAngle);
      run.rightVelocity.push_back(s.rightVelocity);
      run.leftAngle.push_back(s.leftAngle);
      run.leftVelocity.push_back(s.leftVelocity);
    }
    LoadedInput loaded;
    loaded.name = "run.csv";
    loaded.trajectory = std::move(run);
    return loaded;
  }();
  return input;
}

// The floor: the range of the time and the four state columns, in seconds.
double floorSeconds() {
  static const double seconds = [] {
    const Trajectory& run = *bigRun().trajectory;
    const auto start = std::chrono::steady_clock::now();
    for (const auto* column :
         {&run.time, &run.rightAngle, &run.rightVelocity, &run.leftAngle, &run.leftVelocity}) {
      const auto [low, high] = std::minmax_element(column->begin(), column->end());
      benchmark::DoNotOptimize(*low);
      benchmark::DoNotOptimize(*high);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }();
  return seconds;
}

void plotBenchmark(benchmark::State& state, PlotKind kind, PictureFormat format) {
  const LoadedInput& input = bigRun();
  const double floor = floorSeconds();
  PlotRequest request;
  request.kind = kind;
  request.inputs = {input.name};
  std::size_t bytes = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const FigureResult figure = buildFigure(request, {input});
    const RenderResult picture = renderFigure(*figure.figure, format, defaultSize(format));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bytes = picture.bytes.size();
    benchmark::DoNotOptimize(picture.bytes.data());
  }
  state.counters["file_MB"] = bytes / 1e6;
  state.counters["floor_ms"] = floor * 1e3;
  state.counters["x_floor"] = seconds / state.iterations() / floor;
}

void BM_PlotTime10M_Svg(benchmark::State& s) {
  plotBenchmark(s, PlotKind::Time, PictureFormat::Svg);
}
void BM_PlotTime10M_Png(benchmark::State& s) {
  plotBenchmark(s, PlotKind::Time, PictureFormat::Png);
}
void BM_PlotSpectrum10M_Svg(benchmark::State& s) {
  plotBenchmark(s, PlotKind::Spectrum, PictureFormat::Svg);
}
void BM_PlotEnergy10M_Svg(benchmark::State& s) {
  plotBenchmark(s, PlotKind::Energy, PictureFormat::Svg);
}
void BM_PlotPhase10M_Svg(benchmark::State& s) {
  plotBenchmark(s, PlotKind::Phase, PictureFormat::Svg);
}
void BM_PlotSection10M_Svg(benchmark::State& s) {
  plotBenchmark(s, PlotKind::Section, PictureFormat::Svg);
}

BENCHMARK(BM_PlotTime10M_Svg)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlotTime10M_Png)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlotSpectrum10M_Svg)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlotEnergy10M_Svg)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlotPhase10M_Svg)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlotSection10M_Svg)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

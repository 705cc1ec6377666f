// Speed of the printed form of 32-bit floats, against the C library's %.7g as a floor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "services/runtime/number_forms.h"

namespace {

// Pendulum angles as an output file holds them: damped swings of a few radians, slow
// drifts past several turns, and small values near rest.
const std::vector<float>& angleMix() {
  static const std::vector<float> values = [] {
    std::vector<float> mix;
    mix.reserve(100000);
    std::mt19937 generator(20240611);
    std::uniform_real_distribution<float> swing(-3.2f, 3.2f);
    std::uniform_real_distribution<float> turns(-40.0f, 40.0f);
    std::uniform_real_distribution<float> exponent(-9.0f, -1.0f);
    for (int i = 0; i < 100000; ++i) {
      switch (i % 4) {
        case 0:
        case 1:
          mix.push_back(swing(generator));
          break;
        case 2:
          mix.push_back(turns(generator));
          break;
        default:
          mix.push_back((i % 8 == 3 ? -1.0f : 1.0f) * std::pow(10.0f, exponent(generator)));
      }
    }
    return mix;
  }();
  return values;
}

void BM_PrintedForm100k(benchmark::State& state) {
  const auto& values = angleMix();
  for (auto _ : state) {
    for (float value : values) {
      std::string text = pendula::printedForm(value);
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(values.size()));
}
BENCHMARK(BM_PrintedForm100k)->Unit(benchmark::kMillisecond);

void BM_PrintfFloor100k(benchmark::State& state) {
  const auto& values = angleMix();
  char text[32];
  for (auto _ : state) {
    for (float value : values) {
      std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
      benchmark::DoNotOptimize(text);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(values.size()));
}
BENCHMARK(BM_PrintfFloor100k)->Unit(benchmark::kMillisecond);

}  // namespace

// Cost of the analysis panel: one step fed to it under a drive that crosses its phase
// 955 times a step (drive frequency 300000, step 0.02), and one frame of its drawing for
// the terminal and the window after a thousand and after a million steps. The frame's
// cost and the panel's bytes do not grow with the steps.
#include <benchmark/benchmark.h>

#include <map>

#include "platform/panel/panel_raster.h"
#include "platform/terminal/terminal_panel.h"
#include "services/screen/font.h"

namespace {

// Step `n` of a state that wanders over angles and velocities.
pendula::PassReport wanderingState(std::int64_t n, float driveFrequency) {
  pendula::PassReport report;
  report.driveFrequency = driveFrequency;
  report.stepSize = 0.02f;
  report.rodLength = 1.0f;
  report.time = static_cast<float>(n) * report.stepSize;
  report.rightAngle = 0.001f * static_cast<float>(n % 7919);
  report.rightVelocity = static_cast<float>(n % 101) / 10 - 5;
  report.leftAngle = -0.002f * static_cast<float>(n % 3571);
  report.leftVelocity = 0.01f * static_cast<float>(n % 997) - 5;
  return report;
}

void PanelStepOfAFastDrive(benchmark::State& state) {
  pendula::AnalysisPanel panel;
  std::int64_t n = 0;
  panel.restarted(wanderingState(n, 300000.0f));
  for (auto _ : state) panel.passCompleted(wanderingState(++n, 300000.0f));
  state.counters["section_points"] = static_cast<double>(panel.sectionCount());
  state.counters["panel_bytes"] = static_cast<double>(panel.storageBytes());
}
BENCHMARK(PanelStepOfAFastDrive);

// A panel after `steps` steps, three section points in each.
const pendula::AnalysisPanel& panelAfter(std::int64_t steps) {
  static std::map<std::int64_t, pendula::AnalysisPanel> panels;
  auto [it, fresh] = panels.try_emplace(steps);
  if (fresh) {
    it->second.restarted(wanderingState(0, 942.0f));
    for (std::int64_t n = 1; n <= steps; ++n) it->second.passCompleted(wanderingState(n, 942.0f));
  }
  return it->second;
}

void TerminalPanelFrame(benchmark::State& state) {
  const pendula::AnalysisPanel& panel = panelAfter(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(pendula::renderTerminalPanel(panel, 30));
  state.counters["panel_bytes"] = static_cast<double>(panel.storageBytes());
}
BENCHMARK(TerminalPanelFrame)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void WindowPanelFrame(benchmark::State& state) {
  static const pendula::FontSet fonts = pendula::loadConsoleFonts();
  const pendula::AnalysisPanel& panel = panelAfter(state.range(0));
  pendula::PanelRaster raster(fonts);
  for (auto _ : state) benchmark::DoNotOptimize(raster.update(panel, {}));
  state.counters["panel_bytes"] = static_cast<double>(panel.storageBytes());
}
BENCHMARK(WindowPanelFrame)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

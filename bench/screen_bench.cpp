// Cost of the drawing that the animation does once per integration step: rods,
// bobs and the axle on the VGA simulation screen.
#include <benchmark/benchmark.h>

#include "services/screen/font.h"
#include "services/screen/screen.h"

namespace {

const pendula::FontSet& fonts() {
  static const pendula::FontSet loaded = pendula::loadConsoleFonts();
  return loaded;
}

// The VGA simulation screen: viewport rows 22 ... 458, window -100 ... 300 by -50 ... 150.
pendula::Screen& simulationScreen() {
  static pendula::Screen screen = [] {
    pendula::Screen made(fonts());
    made.setScreenMode(pendula::kModeVga);
    made.setWindow(-100, -50, 300, 150);
    made.setViewport(0, 22, 639, 458);
    return made;
  }();
  return screen;
}

void RodLine(benchmark::State& state) {
  auto& screen = simulationScreen();
  int colour = 13;
  for (auto _ : state) {
    screen.drawLine({230.5f, 40.25f}, {200.0f, 58.023f}, colour);
    colour ^= 13;
  }
}
BENCHMARK(RodLine);

void AxleLine(benchmark::State& state) {
  auto& screen = simulationScreen();
  for (auto _ : state) screen.drawLine({269.282f, 64.969f}, {-42.487f, 33.713f}, 9);
}
BENCHMARK(AxleLine);

void BobCircle(benchmark::State& state) {
  auto& screen = simulationScreen();
  int colour = 12;
  for (auto _ : state) {
    screen.drawCircle({230.5f, 40.25f}, 5, colour);
    colour ^= 12;
  }
}
BENCHMARK(BobCircle);

void PrintStatusLine(benchmark::State& state) {
  auto& screen = simulationScreen();
  for (auto _ : state) {
    screen.moveCursor(1, 45);
    screen.printItem("integration stepsize =");
  }
}
BENCHMARK(PrintStatusLine);

}  // namespace

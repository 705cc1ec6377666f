// The pictures of long runs of the simulation screen, pixel for pixel: a hash of the
// emulated screen after every block of passes, recorded from the straightforward
// drawing code, so that faster drawing code must produce the very same pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "main/swing2.h"
#include "services/screen/font.h"

namespace pendula {

// Reaches into the run loop for single passes.
struct Swing2Probe {
  static void prepare(Swing2& swing2, Machine& machine, int mode, const ScreenSetup& setup) {
    machine.screen.setScreenMode(mode);
    swing2.setup_ = setup;
    machine.screen.setWindow(-100, -50, 300, 150);
    setDefaults(swing2.params_, swing2.state_);
    swing2.view_ = computeConstants();
  }
  static PendulumParams& params(Swing2& swing2) { return swing2.params_; }
  static SimState& state(Swing2& swing2) { return swing2.state_; }
  static void restart(Swing2& swing2) { swing2.restart(); }
  static void pass(Swing2& swing2) { swing2.pass(); }
};

namespace {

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

std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes, std::uint64_t hash) {
  for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3ull;
  return hash;
}

struct PictureRun {
  const char* name;
  int mode;
  ScreenSetup setup;
  float rodLength;
  float stepSize;
  float rightVelocity;
  float leftAngle;
  int passes;
  int disturbEvery;            // 0, or how often something else draws or resets the window
  std::uint64_t expectedHash;  // over the picture after every 500th pass
};

void PrintTo(const PictureRun& run, std::ostream* out) { *out << run.name; }

class PendulaPicture : public ::testing::TestWithParam<PictureRun> {};

TEST_P(PendulaPicture, LongRunDrawsTheRecordedPixels) {
  const PictureRun& run = GetParam();
  SilentFrontend frontend;
  Machine machine{fonts(), frontend};
  Swing2 swing2{machine};
  Swing2Probe::prepare(swing2, machine, run.mode, run.setup);
  Swing2Probe::params(swing2).rodLength = run.rodLength;
  Swing2Probe::params(swing2).stepSize = run.stepSize;
  Swing2Probe::state(swing2).rightVelocity = run.rightVelocity;
  Swing2Probe::state(swing2).leftAngle = run.leftAngle;
  Swing2Probe::restart(swing2);
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (int i = 1; i <= run.passes; ++i) {
    if (run.disturbEvery != 0 && i % run.disturbEvery == 0) {
      // A line across the axle, a window reset to itself, a window moved for a while.
      machine.screen.drawLine({0, 0}, {250, 100}, 3);
      if (i % (2 * run.disturbEvery) == 0) machine.screen.setWindow(-100, -50, 300, 150);
      if (i % (3 * run.disturbEvery) == 0) machine.screen.setWindow(-110, -50, 290, 150);
      if (i % (5 * run.disturbEvery) == 0) machine.screen.setWindow(-100, -50, 300, 150);
    }
    Swing2Probe::pass(swing2);
    if (i % 500 == 0) hash = fnv1a(machine.screen.pixels(), hash);
  }
  EXPECT_EQ(hash, run.expectedHash) << std::hex << hash;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PendulaPicture,
    ::testing::Values(
        // The start-up values on VGA.
        PictureRun{"vga_defaults",
                   kModeVga,
                   {3, 480, 2.4f, 1.2f, 2.7f},
                   60,
                   0.02f,
                   3,
                   0,
                   20000,
                   0,
                   0x9d7574eedf1f4ec0ull},
        // Long rods leave the viewport, so the clipping of lines and circles is drawn.
        PictureRun{"ega_long_rods",
                   kModeEga,
                   {2, 350, 1.75f, 1, 2.4f},
                   170,
                   0.05f,
                   6,
                   2.5f,
                   12000,
                   0,
                   0x4e22caad038b1a1cull},
        // Fast whirls on the two-colour screen with tiny rods.
        PictureRun{"cga_whirls",
                   kModeCga,
                   {1, 200, 1, 1, 2.4f},
                   7,
                   0.1f,
                   12,
                   -1,
                   12000,
                   0,
                   0xb2531aa6a492a2f2ull},
        PictureRun{"hercules_wide",
                   kModeHercules,
                   {4, 348, 1.74f, 1, 1.7f},
                   95,
                   0.03f,
                   4,
                   1,
                   12000,
                   0,
                   0xd0ad5f5bceff66c2ull},
        // Other drawing over the axle and changes of the window between passes.
        PictureRun{"vga_disturbed",
                   kModeVga,
                   {3, 480, 2.4f, 1.2f, 2.7f},
                   80,
                   0.04f,
                   5,
                   1,
                   12000,
                   7,
                   0x5ac2d6b56f64ce23ull}),
    [](const ::testing::TestParamInfo<PictureRun>& info) { return info.param.name; });

}  // namespace
}  // namespace pendula

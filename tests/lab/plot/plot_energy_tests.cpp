// Energies along reference runs: with neither drive nor friction their sum stays; with
// both, it changes by the work they do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "lab/plot/plot_energy.h"
#include "plot_test_runs.h"

namespace pendula::lab {
namespace {

// Each case integrates a run, then checks the energies row by row against sums rebuilt from their
// own parts, and the largest imbalance against a bound for the whole run.
TEST(PlotEnergy, TheEnergyChangesByTheWorkOfTheDriveAndFriction) {
  struct Case {
    const char* what;
    float friction;
    float amplitude;
    float coupling;
  };
  const Case cases[] = {{"free and coupled", 0, 0, 0.2f},
                        {"damped", 0.05f, 0, 0.2f},
                        {"driven and damped", 0.01f, 1.0f, 0.2f},
                        {"driven, uncoupled", 0.3f, 0.8f, 0}};
  for (const Case& c : cases) {
    PendulumParams p = testing::startParams();
    p.rightFriction = p.leftFriction = c.friction;
    p.driveAmplitude = c.amplitude;
    p.coupling = c.coupling;
    // Work is summed from samples, so its error grows with their spacing; 4000 steps of 0.005
    // cover 20 time units.
    p.stepSize = 0.005f;
    const Trajectory run = testing::referenceRun(p, testing::startState(), 0, 4000);
    const EnergySeries e = energiesOf(run, testing::valuesOf(p));
    double worst = 0;
    for (std::size_t i = 0; i < run.size(); ++i) {
      // Exact equality holds only while the total adds its parts in this same order, since
      // rounding depends on it.
      EXPECT_EQ(e.total[i], e.kinetic[i] + e.potential[i] + e.coupling[i]) << c.what;
      const double balance = e.total[i] - e.total[0] - e.driveWork[i] - e.frictionWork[i];
      EXPECT_NEAR(e.balance[i], balance, 1e-12) << c.what;
      worst = std::max(worst, std::fabs(e.balance[i]));
      EXPECT_LE(e.frictionWork[i], 0) << c.what;
    }
    // The balance the picture draws is zero to the error of the quadrature.
    EXPECT_LT(worst, 2e-3) << c.what;
    // Zero work would pass the sign check above, so damped runs must also show a real loss.
    if (c.friction > 0) {
      EXPECT_LT(e.frictionWork.back(), -0.01) << c.what;
    }
    if (c.amplitude == 0) {
      EXPECT_TRUE(
          std::all_of(e.driveWork.begin(), e.driveWork.end(), [](double w) { return w == 0; }));
    }
  }
}

// A single hand-made row gives values that can be worked out without integrating.
TEST(PlotEnergy, EachPartFollowsItsFormula) {
  Trajectory run;
  run.step = {1};
  run.time = {0.5f};
  run.rightAngle = {1.0f};
  run.rightVelocity = {2.0f};
  run.leftAngle = {-0.5f};
  run.leftVelocity = {0.5f};
  PendulumParams p = testing::startParams();
  p.coupling = 0.4f;
  const EnergySeries e = energiesOf(run, testing::valuesOf(p));
  // Half of each squared velocity: 2 + 0.125 = 2.125.
  EXPECT_NEAR(e.kinetic[0], 0.5 * 4 + 0.5 * 0.25, 1e-6);
  EXPECT_NEAR(e.potential[0], (1 - std::cos(1.0)) + (1 - std::cos(-0.5)), 1e-6);
  // The angles differ by 1.0 - (-0.5) = 1.5, giving 0.45.
  EXPECT_NEAR(e.coupling[0], 0.5 * 0.4 * 1.5 * 1.5, 1e-6);
  // Work counts from the first row, so that row has none whatever the parameters.
  EXPECT_EQ(e.driveWork[0], 0);
  EXPECT_EQ(e.frictionWork[0], 0);
}

}  // namespace
}  // namespace pendula::lab

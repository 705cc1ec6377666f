// The ode model's grid points: their measures against the plain run, the batch against
// the point alone, and a period that no longer depends on where its window lies.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "lab/sweep/run/ode_sweep_points.h"
#include "lab/sweep/run/sweep_runner.h"

namespace pendula::lab {
namespace {

constexpr std::int64_t kMaxSteps = 2147483647;

SweepMeasures rangeAndPeriod() {
  SweepMeasures measures;
  measures.range = true;
  measures.period = true;
  return measures;
}

SweepMeasures everyMeasure() {
  SweepMeasures measures = rangeAndPeriod();
  measures.lyapunov = true;
  measures.section = true;
  return measures;
}

SweepInputs periodOneDrive() {
  SweepInputs inputs = startUpInputs(LabModel::Ode);
  inputs[SweepValue::RightFriction] = 0.5;
  inputs[SweepValue::DriveAmplitude] = 1.15;
  inputs[SweepValue::DriveFrequency] = 0.6667;
  inputs[SweepValue::Coupling] = 0.2;
  return inputs;
}

std::pair<std::uint64_t, std::uint64_t> bitsOf(const AngleRange& range) {
  return {std::bit_cast<std::uint64_t>(range.min), std::bit_cast<std::uint64_t>(range.max)};
}

TEST(OdeSweepPoint, TheRangeIsThatOfTheWholeAnglesOfThePlainRun) {
  // The start-up values turn the right pendulum over again and again.
  const SweepInputs inputs = startUpInputs(LabModel::Ode);
  OdeRunStart run = startOdeRun(inputs);
  for (int n = 0; n < 300; ++n) ASSERT_EQ(odeStep(run.params, run.state), OdeQuantity::None);
  double low = INFINITY, high = -INFINITY;
  for (int n = 0; n < 2000; ++n) {
    ASSERT_EQ(odeStep(run.params, run.state), OdeQuantity::None);
    low = std::fmin(low, run.state.right.value());
    high = std::fmax(high, run.state.right.value());
  }
  const PointResult result = measureOdePoint(inputs, 300, 2000, rangeAndPeriod(), kMaxSteps);
  EXPECT_FALSE(result.overflowed);
  EXPECT_EQ(result.right.min, low);
  EXPECT_EQ(result.right.max, high);
  EXPECT_EQ(result.right.kind(), MotionKind::Rotating);
  EXPECT_GT(high - low, 5 * 2 * M_PI);  // several turns, kept whole
}

TEST(OdeSweepPoint, APeriodicOrbitHasItsPeriodWhereverItsWindowLies) {
  // At step 0.02 the first window crosses t = 8192, where the program's float clock
  // changes its advance; the other does not. The orbit has settled long before.
  for (const auto& [ignore, store] : {std::pair{400000, 20000}, std::pair{420000, 10000}}) {
    const PointResult result =
        measureOdePoint(periodOneDrive(), ignore, store, rangeAndPeriod(), kMaxSteps);
    EXPECT_EQ(result.period, 1) << ignore << " " << store;
  }
}

TEST(OdeSweepPoint, AnAttractingOrbitHasANegativeExponent) {
  SweepMeasures measures;
  measures.lyapunov = true;
  const PointResult result = measureOdePoint(periodOneDrive(), 100000, 50000, measures, kMaxSteps);
  EXPECT_LT(result.lyapunov, -0.005);
  EXPECT_GT(result.lyapunov, -0.5);
}

TEST(OdeSweepBatch, GivesThePointAloneResultsToTheBit) {
  std::mt19937_64 random(20261225);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<SweepInputs> inputs;
  for (int i = 0; i < 19; ++i) {
    SweepInputs in = startUpInputs(LabModel::Ode);
    in[SweepValue::RightFriction] = unit(random);
    in[SweepValue::DriveAmplitude] = 2 * unit(random);
    in[SweepValue::DriveFrequency] = 0.2 + 2 * unit(random);
    in[SweepValue::Coupling] = unit(random);
    in[SweepValue::RightVelocity] = 10 * unit(random) - 5;
    inputs.push_back(in);
  }
  // One run that leaves the double range: it is an overflowed point in both.
  inputs[7][SweepValue::DriveAmplitude] = 1e307;
  inputs[7][SweepValue::StepSize] = 10;
  struct Case {
    const char* name;
    SweepMeasures measures;
  };
  SweepMeasures counted = rangeAndPeriod();
  counted.sections = 40;  // each run ends once it has found them
  // Without a section measure no state leaves the batch's lanes but the last.
  SweepMeasures range, lyapunov;
  range.range = true;
  lyapunov.lyapunov = true;
  for (const Case& c :
       {Case{"range and period", rangeAndPeriod()}, Case{"40 sections", counted},
        Case{"every measure", everyMeasure()}, Case{"range", range}, Case{"lyapunov", lyapunov}}) {
    const std::vector<PointResult> batch =
        measureOdeBatch(inputs, 500, 3000, c.measures, kMaxSteps);
    ASSERT_EQ(batch.size(), inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const PointResult alone = measureOdePoint(inputs[i], 500, 3000, c.measures, kMaxSteps);
      EXPECT_EQ(batch[i].overflowed, alone.overflowed) << c.name << " " << i;
      EXPECT_EQ(bitsOf(batch[i].right), bitsOf(alone.right)) << c.name << " " << i;
      EXPECT_EQ(bitsOf(batch[i].left), bitsOf(alone.left)) << c.name << " " << i;
      EXPECT_EQ(batch[i].period, alone.period) << c.name << " " << i;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(batch[i].lyapunov),
                std::bit_cast<std::uint64_t>(alone.lyapunov))
          << c.name << " " << i;
      ASSERT_EQ(batch[i].sections.size(), alone.sections.size()) << c.name << " " << i;
      for (std::size_t k = 0; k < alone.sections.size(); ++k) {
        EXPECT_EQ(batch[i].sections[k].time, alone.sections[k].time) << c.name << " " << i;
        EXPECT_EQ(batch[i].sections[k].rightAngle, alone.sections[k].rightAngle) << i;
        EXPECT_EQ(batch[i].sections[k].leftVelocity, alone.sections[k].leftVelocity) << i;
      }
    }
    EXPECT_TRUE(batch[7].overflowed) << c.name;
  }
}

}  // namespace
}  // namespace pendula::lab

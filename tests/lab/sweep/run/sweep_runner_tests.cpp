// One grid point's measures against the plain stepping they stand for, overflows, the
// step function the runs use, and the same results for any number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "lab/measures/lyapunov.h"
#include "lab/sweep/run/sweep_runner.h"
#include "services/runtime/errors.h"

namespace pendula::lab {
namespace {

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

const SweepMeasures kBoth{true, true};

// The range and exponent taken by hand: samples are the states after each step past the
// transient, as a collection run stores them.
TEST(MeasurePoint, EqualsTheMeasuresOfThePlainRun) {
  struct Case {
    const char* name;
    SweepValue value;
    float setting;
    int ignore, store;
  };
  const Case cases[] = {
      {"start-up values", SweepValue::Coupling, 0.2f, 0, 500},
      {"after a transient", SweepValue::DriveAmplitude, 1.3f, 700, 300},
      {"one measured step", SweepValue::StepSize, 0.05f, 3, 1},
  };
  for (const Case& c : cases) {
    SweepInputs inputs;
    inputs[c.value] = c.setting;
    RunStart run = startRun(inputs);
    for (int n = 0; n < c.ignore; ++n) sweepStep(run.params, run.state);
    float rightMin = INFINITY, rightMax = -INFINITY, leftMin = INFINITY, leftMax = -INFINITY;
    LyapunovEstimate estimate;
    for (int n = 0; n < c.store; ++n) {
      estimate.advance(run.params, run.state);
      sweepStep(run.params, run.state);
      rightMin = std::fmin(rightMin, run.state.rightAngle);
      rightMax = std::fmax(rightMax, run.state.rightAngle);
      leftMin = std::fmin(leftMin, run.state.leftAngle);
      leftMax = std::fmax(leftMax, run.state.leftAngle);
    }
    const PointResult result = measurePoint(inputs, c.ignore, c.store, kBoth);
    EXPECT_FALSE(result.overflowed);
    EXPECT_EQ(bits(result.right.min), bits(rightMin)) << c.name;
    EXPECT_EQ(bits(result.right.max), bits(rightMax)) << c.name;
    EXPECT_EQ(bits(result.left.min), bits(leftMin)) << c.name;
    EXPECT_EQ(bits(result.left.max), bits(leftMax)) << c.name;
    EXPECT_EQ(result.lyapunov, estimate.exponent(run.params)) << c.name;
  }
}

TEST(MeasurePoint, TellsOscillationFromRotation) {
  SweepInputs free;  // no friction, drive or coupling
  free[SweepValue::RightFriction] = 0;
  free[SweepValue::LeftFriction] = 0;
  free[SweepValue::DriveAmplitude] = 0;
  free[SweepValue::Coupling] = 0;
  free[SweepValue::StepSize] = 0.05f;

  // Velocity 3 carries the right pendulum over the top (energy 4.5 above 2).
  const PointResult rotating = measurePoint(free, 0, 2000, {false, true});
  EXPECT_EQ(rotating.right.kind(), MotionKind::Rotating);
  EXPECT_GT(rotating.right.max, 50.0f);
  EXPECT_EQ(rotating.left.kind(), MotionKind::Oscillating);
  EXPECT_EQ(rotating.left.min, 0.0f);  // never moved
  EXPECT_EQ(rotating.left.max, 0.0f);

  // Velocity 1 swings to 60 degrees and back: 1 - cos(max) = 1/2.
  free[SweepValue::RightVelocity] = 1;
  const PointResult swinging = measurePoint(free, 0, 2000, {false, true});
  EXPECT_EQ(swinging.right.kind(), MotionKind::Oscillating);
  EXPECT_NEAR(swinging.right.max, std::numbers::pi / 3, 1e-3);
  EXPECT_NEAR(swinging.right.min, -std::numbers::pi / 3, 1e-3);

  // Just under a full turn of range is still an oscillation.
  EXPECT_EQ((AngleRange{-3.14f, 3.14f}.kind()), MotionKind::Oscillating);
  EXPECT_EQ((AngleRange{-3.14f, 3.15f}.kind()), MotionKind::Rotating);
}

TEST(MeasurePoint, MarksAnOverflowAndLeavesOtherErrorsAlone) {
  SweepInputs huge;
  huge[SweepValue::StepSize] = 1e30f;
  const PointResult result = measurePoint(huge, 0, 10, kBoth);
  EXPECT_TRUE(result.overflowed);
  // Overflow in the transient counts the same.
  EXPECT_TRUE(measurePoint(huge, 5, 10, kBoth).overflowed);

  const auto failing = [](const PendulumParams&, SimState&) { throw RunError{11, 0}; };
  EXPECT_THROW(measurePoint(SweepInputs{}, 0, 3, kBoth, failing), RunError);
}

int stepsTaken = 0;
void countingStep(const PendulumParams& params, SimState& state) {
  ++stepsTaken;
  sweepStep(params, state);
}

TEST(MeasurePoint, StepsWithTheStepItIsGiven) {
  stepsTaken = 0;
  const PointResult counted = measurePoint(SweepInputs{}, 40, 60, kBoth, countingStep);
  EXPECT_EQ(stepsTaken, 100);
  const PointResult plain = measurePoint(SweepInputs{}, 40, 60, kBoth);
  EXPECT_EQ(bits(counted.right.max), bits(plain.right.max));
}

struct Delivered {
  std::vector<std::int64_t> firsts;
  std::vector<PointResult> results;
};

Delivered runGrid(const SweepSettings& settings, SweepSummary& summary) {
  Delivered delivered;
  summary = runSweep(settings, [&](std::int64_t first, std::span<const PointResult> results) {
    delivered.firsts.push_back(first);
    delivered.results.insert(delivered.results.end(), results.begin(), results.end());
  });
  return delivered;
}

// A step-size grid whose last points overflow: the overflowed points are marked and
// counted, the others measured, and every thread count delivers the same results in
// grid order.
TEST(RunSweep, SameResultsInGridOrderForAnyThreadCount) {
  SweepSettings settings;
  settings.grid.axes = {parseVary("step-size=0.02:3E29:4"), parseVary("coupling=0:1:3")};
  settings.store = 200;
  settings.measures = kBoth;
  settings.blockPoints = 5;

  std::vector<PointResult> expected;
  for (std::int64_t i = 0; i < settings.grid.points(); ++i) {
    expected.push_back(measurePoint(settings.grid.inputsAt(settings.base, i), settings.ignore,
                                    settings.store, settings.measures));
  }
  for (const int threads : {1, 3, 15}) {
    settings.threads = threads;
    SweepSummary summary;
    const Delivered delivered = runGrid(settings, summary);
    EXPECT_EQ(summary.points, 12);
    EXPECT_EQ(summary.overflowed, 9) << threads;  // the three larger step sizes
    EXPECT_EQ(delivered.firsts, (std::vector<std::int64_t>{0, 5, 10})) << threads;
    ASSERT_EQ(delivered.results.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const PointResult& a = delivered.results[i];
      const PointResult& b = expected[i];
      EXPECT_EQ(a.overflowed, b.overflowed) << threads << " point " << i;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(a.lyapunov), std::bit_cast<std::uint64_t>(b.lyapunov));
      EXPECT_EQ(bits(a.right.min), bits(b.right.min));
      EXPECT_EQ(bits(a.left.max), bits(b.left.max));
    }
  }
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(expected[i].overflowed) << i;
}

bool sameResult(const PointResult& a, const PointResult& b) {
  const auto sameCrossing = [](const SectionRow& x, const SectionRow& y) {
    return x.step == y.step && bits(x.time) == bits(y.time) &&
           bits(x.rightAngle) == bits(y.rightAngle) &&
           bits(x.rightVelocity) == bits(y.rightVelocity) &&
           bits(x.leftAngle) == bits(y.leftAngle) && bits(x.leftVelocity) == bits(y.leftVelocity);
  };
  return a.overflowed == b.overflowed &&
         std::bit_cast<std::uint64_t>(a.lyapunov) == std::bit_cast<std::uint64_t>(b.lyapunov) &&
         bits(a.right.min) == bits(b.right.min) && bits(a.right.max) == bits(b.right.max) &&
         bits(a.left.min) == bits(b.left.min) && bits(a.left.max) == bits(b.left.max) &&
         a.period == b.period && a.sections.size() == b.sections.size() &&
         std::equal(a.sections.begin(), a.sections.end(), b.sections.begin(), sameCrossing);
}

// Points stepped together in batches end with the results of each point stepped alone,
// whether the runs measure a count of steps or wait for a count of section points,
// and whether they overflow in the transient, while measured, or not at all.
TEST(MeasureBatch, GivesEachPointTheResultOfItsOwnRun) {
  struct Case {
    const char* name;
    SweepMeasures measures;
    std::int64_t ignore, store;
    bool pointNineOverflows;
  };
  SweepMeasures everything{true, true, true, true, 1.0f, 1e-3, 0};
  SweepMeasures counted{false, true, false, true, 0.5f, 1e-3, 7};
  SweepMeasures periodOnly{false, false, true, false, 0, 1e-2, 20};
  const Case cases[] = {
      {"every measure over steps", everything, 50, 1500, true},
      // Its first step holds all seven section points, so it ends before any overflow.
      {"seven section points", counted, 0, 0, false},
      {"period of twenty section points", periodOnly, 300, 0, true},
  };
  std::vector<SweepInputs> inputs(11);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    inputs[i][SweepValue::DriveAmplitude] = 0.3f * static_cast<float>(i);
    inputs[i][SweepValue::Coupling] = 0.05f * static_cast<float>(i);
  }
  inputs[3][SweepValue::StepSize] = 1e30f;  // overflows in its first step
  inputs[8][SweepValue::StepSize] = 3.2f;   // runs a while, then overflows
  inputs[9][SweepValue::StepSize] = 4000;   // its section overflows before its steps do
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PointResult> batch = measureBatch(inputs, c.ignore, c.store, c.measures);
    ASSERT_EQ(batch.size(), inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const PointResult alone = measurePoint(inputs[i], c.ignore, c.store, c.measures);
      EXPECT_TRUE(sameResult(batch[i], alone)) << "point " << i;
      if (c.measures.sections > 0 && c.measures.section && !alone.overflowed) {
        EXPECT_EQ(alone.sections.size(), static_cast<std::size_t>(c.measures.sections)) << i;
      }
    }
    EXPECT_TRUE(batch[3].overflowed);
    EXPECT_EQ(batch[9].overflowed, c.pointNineOverflows);
  }
}

// With a count of section points, a run whose float time stops advancing (after about
// 2^24 steps it would) ends with the points it found instead of stepping on for ever.
TEST(PointMeasurer, SectionCountEndsWhenTimeStandsStill) {
  SweepMeasures measures;
  measures.section = true;
  measures.sections = 5;
  const RunStart run = startRun(SweepInputs{});
  SimState state = run.state;
  state.time = 1000;
  PointMeasurer measurer(measures, run.params, state);
  state.time = 1000.5f;
  measurer.after(1, state);
  EXPECT_FALSE(measurer.finished());
  measurer.after(2, state);  // the time after the step is the time before it
  EXPECT_TRUE(measurer.finished());
  EXPECT_TRUE(measurer.result().sections.empty());
}

}  // namespace
}  // namespace pendula::lab

// A following sweep's chains against points run one by one, each from the state its
// neighbour ended in: in rising and falling order, over two passes, alone and in
// batches, for any thread count.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "lab/sweep/run/following_sweep.h"
#include "lab/sweep/run/sweep_runner.h"

namespace pendula::lab {
namespace {

std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// The chains run by hand: for each value of the second axis, the points of the first in
// the pass's order, each from the final state before it (the given values at a chain's
// start and after an overflow).
std::vector<PointResult> byHand(const SweepSettings& settings) {
  const std::int64_t points = settings.grid.points();
  const std::int64_t places = settings.grid.axes.front().count;
  const std::int64_t chains = points / places;
  std::vector<PointResult> results(static_cast<std::size_t>(points * settings.passes()));
  for (std::int64_t c = 0; c < chains; ++c) {
    std::optional<SimState> state;
    for (int pass = 0; pass < settings.passes(); ++pass) {
      for (std::int64_t place = 0; place < places; ++place) {
        const std::int64_t index = followedIndex(settings, pass, place) * chains + c;
        SweepInputs inputs = settings.grid.inputsAt(settings.base, index);
        if (state) {
          inputs[SweepValue::RightAngle] = state->rightAngle;
          inputs[SweepValue::RightVelocity] = state->rightVelocity;
          inputs[SweepValue::LeftAngle] = state->leftAngle;
          inputs[SweepValue::LeftVelocity] = state->leftVelocity;
        }
        results[pass * points + index] = measurePoint(inputs, settings.ignore, settings.store,
                                                      settings.measures, sweepStep, &state);
      }
    }
  }
  return results;
}

void expectSame(const PointResult& got, const PointResult& want, std::size_t i) {
  ASSERT_EQ(got.overflowed, want.overflowed) << i;
  EXPECT_EQ(bits(got.right.max), bits(want.right.max)) << i;
  EXPECT_EQ(bits(got.left.min), bits(want.left.min)) << i;
  EXPECT_EQ(bits(got.lyapunov), bits(want.lyapunov)) << i;
  ASSERT_EQ(got.sections.size(), want.sections.size()) << i;
  for (std::size_t k = 0; k < got.sections.size(); ++k) {
    EXPECT_EQ(bits(got.sections[k].rightAngle), bits(want.sections[k].rightAngle)) << i;
    EXPECT_EQ(bits(got.sections[k].leftVelocity), bits(want.sections[k].leftVelocity)) << i;
  }
}

TEST(FollowingSweep, ChainsAreTheirPointsRunInTurnFromTheStateBefore) {
  struct Case {
    const char* name;
    std::vector<const char*> axes;
    SweepFollow follow;
  } cases[] = {
      {"up, two axes", {"drive-amplitude=0.4:1.5:5", "coupling=0:0.6:11"}, SweepFollow::Up},
      {"down, two axes", {"drive-amplitude=0.4:1.5:5", "coupling=0:0.6:11"}, SweepFollow::Down},
      {"both, one axis", {"drive-amplitude=0.4:1.5:6"}, SweepFollow::Both},
      // The later points overflow: the chains start again from the given values.
      {"both, overflows", {"step-size=0.02:3E29:4", "coupling=0:1:3"}, SweepFollow::Both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SweepSettings settings;
    for (const char* axis : c.axes) settings.grid.axes.push_back(parseVary(axis));
    settings.follow = c.follow;
    settings.ignore = 300;
    settings.store = 400;
    settings.measures.range = true;
    settings.measures.lyapunov = true;
    settings.measures.section = true;
    const std::vector<PointResult> expected = byHand(settings);
    for (const bool alone : {false, true}) {
      for (const int threads : {1, 3}) {
        settings.threads = threads;
        std::vector<PointResult> got;
        std::int64_t next = 0;  // where the next delivery must start: grid order
        const SweepSummary summary = runSweep(
            settings,
            [&](std::int64_t first, std::span<const PointResult> results) {
              EXPECT_EQ(first, next);
              next = first + static_cast<std::int64_t>(results.size());
              got.insert(got.end(), results.begin(), results.end());
            },
            alone ? sweepStep : nullptr);
        ASSERT_EQ(got.size(), expected.size()) << alone << threads;
        EXPECT_EQ(summary.points, static_cast<std::int64_t>(expected.size()));
        for (std::size_t i = 0; i < got.size(); ++i) expectSame(got[i], expected[i], i);
      }
    }
    std::int64_t overflowed = 0;
    for (const PointResult& r : expected) overflowed += r.overflowed;
    if (settings.grid.axes.front().value == SweepValue::StepSize) {
      EXPECT_GT(overflowed, 0);
      EXPECT_LT(overflowed, static_cast<std::int64_t>(expected.size()));
    }
  }
}

}  // namespace
}  // namespace pendula::lab

// A following sweep's chains against points run one by one, each from the state its
// neighbour ended in: in rising and falling order, over two passes, alone and in
// batches, for any thread count and any number of places a block; and how the ranks'
// groups of chains come back in grid order.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "lab/sweep/run/following_sweep.h"
#include "lab/sweep/run/sweep_processes.h"
#include "lab/sweep/run/sweep_runner.h"
#include "lab/sweep/run/sweep_shares.h"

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
      for (const auto& [threads, blockPoints] : {std::pair{1, 0}, {3, 0}, {3, 1}}) {
        settings.threads = threads;
        // 1: a place a block, each gathered and delivered before the next.
        settings.blockPoints = blockPoints;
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
        ASSERT_EQ(got.size(), expected.size()) << alone << threads << blockPoints;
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

// The progress a following sweep reports counts grid points: it never goes back, stays
// within the grid, and ends at every point once both passes are done, in one block or
// in many, from inside a block and at its end.
TEST(FollowingSweep, ProgressRisesToTheGridsPoints) {
  SweepSettings settings;
  settings.model = LabModel::Ode;
  for (const char* axis : {"drive-amplitude=0.4:1.5:6", "coupling=0:0.6:20"}) {
    settings.grid.axes.push_back(parseVary(axis));
  }
  settings.follow = SweepFollow::Both;
  settings.ignore = 100;
  settings.store = 100;
  settings.measures.range = true;
  for (const std::int64_t blockPoints : {0, 40}) {
    SCOPED_TRACE(blockPoints);
    settings.blockPoints = blockPoints;
    for (const int threads : {1, 3}) {
      settings.threads = threads;
      std::vector<std::int64_t> reported;
      SweepHooks hooks;
      hooks.progress = [&](std::int64_t done) { reported.push_back(done); };
      runSweep(
          settings, [](std::int64_t, std::span<const PointResult>) {}, nullptr, SweepProcesses{},
          hooks);
      ASSERT_FALSE(reported.empty());
      EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
      EXPECT_GE(reported.front(), 0);
      EXPECT_EQ(reported.back(), settings.grid.points());
    }
  }
}

// One rank of several, as the runner sees it: what it hands to the gathering is kept,
// and rank 0's answers are that nobody stopped and its files took every block.
class OneRankOf : public SweepProcesses {
 public:
  OneRankOf(int rank, int size) : rank_(rank), size_(size) {}
  int rank() const override { return rank_; }
  int size() const override { return size_; }
  std::vector<PointResult> gather(std::span<const PointResult> mine) const override {
    sent.insert(sent.end(), mine.begin(), mine.end());
    ++gathers;
    return {};
  }
  int broadcast(int) const override { return 0; }

  mutable std::vector<PointResult> sent;
  mutable int gathers = 0;

 private:
  int rank_, size_;
};

// A rank other than 0 runs its own groups of chains through both passes, every
// size-th group of 8 from its rank on, and sends their results place by place; one
// without a group sends nothing but still takes part in each block's gathering.
TEST(FollowingSweep, EachRankRunsItsOwnGroupsOfChains) {
  SweepSettings settings;
  settings.model = LabModel::Ode;
  for (const char* axis : {"drive-amplitude=0.4:1.5:4", "coupling=0:0.6:20"}) {
    settings.grid.axes.push_back(parseVary(axis));
  }
  settings.follow = SweepFollow::Both;
  settings.ignore = 200;
  settings.store = 300;
  settings.measures.range = true;
  settings.measures.section = true;
  settings.threads = 2;
  settings.blockPoints = 40;  // two places a block
  // Rank 0 of one process: every point, in grid order.
  std::vector<PointResult> expected;
  runSweep(settings, [&](std::int64_t, std::span<const PointResult> results) {
    expected.insert(expected.end(), results.begin(), results.end());
  });
  const std::int64_t points = settings.grid.points();
  ASSERT_EQ(static_cast<std::int64_t>(expected.size()), 2 * points);
  struct Case {
    int rank, size;
    std::vector<std::int64_t> chains;  // the chains the rank runs
  } cases[] = {
      {1, 2, {8, 9, 10, 11, 12, 13, 14, 15}},
      {2, 3, {16, 17, 18, 19}},
      {3, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rank " << c.rank << " of " << c.size);
    const OneRankOf processes(c.rank, c.size);
    const SweepSummary summary = runSweep(
        settings, [](std::int64_t, std::span<const PointResult>) { ADD_FAILURE() << "a sink"; },
        nullptr, processes);
    EXPECT_EQ(summary.points, 0);
    EXPECT_EQ(processes.gathers, 4);  // two blocks a pass
    ASSERT_EQ(processes.sent.size(), c.chains.size() * 8);
    std::size_t i = 0;
    for (int pass = 0; pass < 2; ++pass) {
      for (std::int64_t place = 0; place < 4; ++place) {
        for (const std::int64_t chain : c.chains) {
          const std::int64_t index = followedIndex(settings, pass, place) * 20 + chain;
          expectSame(processes.sent[i], expected[pass * points + index], i);
          ++i;
        }
      }
    }
  }
}

// Each rank measures its groups of chains place by place; rank 0 gets the ranks' results
// one after the other and puts every chain's result back at its grid index.
TEST(FollowingSweep, TheRanksGroupsOfChainsComeBackInGridOrder) {
  struct Block {
    std::int64_t places, chains, lanes;
    int ranks;
  } blocks[] = {
      {3, 20, 8, 2},  // more groups than ranks, the last group short
      {2, 20, 8, 4},  // a rank without chains
      {1, 3, 8, 3},   // one group: two ranks without chains
      {4, 5, 1, 2},   // chains alone
      {2, 16, 8, 1},
  };
  for (const Block& b : blocks) {
    SCOPED_TRACE(::testing::Message()
                 << b.places << " places of " << b.chains << " chains, " << b.ranks << " ranks");
    std::vector<PointResult> gathered;
    for (int rank = 0; rank < b.ranks; ++rank) {
      const std::vector<Stretch> groups = rankStretches(0, b.chains, b.lanes, rank, b.ranks);
      for (std::int64_t place = 0; place < b.places; ++place) {
        for (const Stretch& g : groups) {
          for (std::int64_t c = g.first; c < g.first + g.count; ++c) {
            PointResult r;
            r.period = static_cast<int>(place * b.chains + c);
            gathered.push_back(r);
          }
        }
      }
    }
    const std::vector<PointResult> ordered =
        chainsInGridOrder(gathered, b.places, b.chains, b.lanes, b.ranks);
    ASSERT_EQ(ordered.size(), static_cast<std::size_t>(b.places * b.chains));
    for (std::size_t i = 0; i < ordered.size(); ++i)
      EXPECT_EQ(ordered[i].period, static_cast<int>(i));
    // Results that do not cover the block are a fault of the gathering, not reordered.
    if (b.ranks > 1) {
      gathered.pop_back();
      EXPECT_THROW(chainsInGridOrder(gathered, b.places, b.chains, b.lanes, b.ranks),
                   std::logic_error);
    }
  }
}

}  // namespace
}  // namespace pendula::lab

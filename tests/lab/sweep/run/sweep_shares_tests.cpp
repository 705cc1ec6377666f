// Sharing a round's batches over ranks: every point of the round goes to exactly one
// rank, in whole batches, and the gathered results come back in grid order.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lab/sweep/run/sweep_shares.h"

namespace pendula::lab {
namespace {

struct Round {
  std::int64_t first, count, batch;
  int ranks;
};

const Round kRounds[] = {
    {0, 64, 8, 1}, {0, 64, 8, 4}, {1000, 61, 8, 4}, {7, 5, 8, 3}, {0, 100, 1, 7}, {40, 33, 8, 2},
};

TEST(SweepShares, EveryPointOfARoundGoesToOneRankInWholeBatches) {
  for (const Round& round : kRounds) {
    SCOPED_TRACE(::testing::Message() << round.count << " points, batches of " << round.batch
                                      << ", " << round.ranks << " ranks");
    std::vector<int> owners(static_cast<std::size_t>(round.count), -1);
    for (int rank = 0; rank < round.ranks; ++rank) {
      for (const Stretch& s :
           rankStretches(round.first, round.count, round.batch, rank, round.ranks)) {
        const std::int64_t offset = s.first - round.first;
        // A stretch is a whole batch, or the round's last one.
        EXPECT_EQ(offset % round.batch, 0);
        EXPECT_TRUE(s.count == round.batch || offset + s.count == round.count);
        for (std::int64_t i = offset; i < offset + s.count; ++i) {
          ASSERT_EQ(owners[static_cast<std::size_t>(i)], -1) << "point " << i << " twice";
          owners[static_cast<std::size_t>(i)] = rank;
        }
      }
    }
    for (std::size_t i = 0; i < owners.size(); ++i) EXPECT_NE(owners[i], -1) << "point " << i;
  }
}

TEST(SweepShares, GatheredResultsComeBackInGridOrder) {
  for (const Round& round : kRounds) {
    SCOPED_TRACE(::testing::Message() << round.count << " points, " << round.ranks << " ranks");
    // What rank 0 gathers: each rank's points rank by rank, each marked with its place.
    std::vector<PointResult> gathered;
    for (int rank = 0; rank < round.ranks; ++rank) {
      for (const Stretch& s :
           rankStretches(round.first, round.count, round.batch, rank, round.ranks)) {
        for (std::int64_t i = 0; i < s.count; ++i) {
          PointResult r;
          r.period = static_cast<int>(s.first + i);
          gathered.push_back(r);
        }
      }
    }
    const std::vector<PointResult> ordered =
        inGridOrder(gathered, round.count, round.batch, round.ranks);
    ASSERT_EQ(static_cast<std::int64_t>(ordered.size()), round.count);
    for (std::int64_t i = 0; i < round.count; ++i) {
      EXPECT_EQ(ordered[static_cast<std::size_t>(i)].period, round.first + i);
    }
  }
}

TEST(SweepShares, ResultsThatDoNotCoverTheRoundAreRefused) {
  EXPECT_THROW(inGridOrder(std::vector<PointResult>(10), 12, 4, 2), std::logic_error);
}

}  // namespace
}  // namespace pendula::lab

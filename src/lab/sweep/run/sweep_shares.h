// How a round of a sweep's grid points is shared over the ranks of an MPI run: every
// rank takes every size-th batch of the round from its own rank on, so that the costly
// stretches of a grid (fast rotations, whose steps take longer, or runs that end early)
// fall to all ranks alike instead of to the one that owns them.
#pragma once

#include <cstdint>
#include <vector>

#include "lab/measures/point_measures.h"

namespace pendula::lab {

// Consecutive grid points from `first` on.
struct Stretch {
  std::int64_t first = 0;
  std::int64_t count = 0;
};

// The batches of the round [roundFirst, roundFirst + roundCount) that rank `rank` of
// `ranks` takes, in grid order; a batch holds `batch` points, the round's last fewer.
std::vector<Stretch> rankStretches(std::int64_t roundFirst, std::int64_t roundCount,
                                   std::int64_t batch, int rank, int ranks);

// The round's results in grid order, from what the ranks measured one after the other
// in rank order, each rank's in the order of its stretches.
std::vector<PointResult> inGridOrder(std::vector<PointResult> gathered, std::int64_t roundCount,
                                     std::int64_t batch, int ranks);

// The chains of a following sweep go to the ranks in whole groups of `lanes`, as the
// batches of a round do: rank `rank` takes rankStretches(0, chains, lanes, rank, ranks).
// A block of `places` places of every chain in grid order (place by place, each place's
// chains in order), from what the ranks measured one after the other in rank order, each
// rank's place by place and within a place its groups in order.
std::vector<PointResult> chainsInGridOrder(std::vector<PointResult> gathered, std::int64_t places,
                                           std::int64_t chains, std::int64_t lanes, int ranks);

}  // namespace pendula::lab

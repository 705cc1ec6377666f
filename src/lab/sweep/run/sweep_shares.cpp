// Sharing a round's batches over the ranks and putting their results back in order.
#include "lab/sweep/run/sweep_shares.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace pendula::lab {

// Deals a round's batches out to the ranks in turn, and undoes that deal on the gathered results.
// Both ordering functions call rankStretches again from point 0, so its stretches serve as places
// in the result vector; they need the same batch size and rank count as the runs had. With 10
// points, batches of 3 and 2 ranks, rank 0 takes 0-2 and 6-8, rank 1 takes 3-5 and the short batch
// 9.
std::vector<Stretch> rankStretches(std::int64_t roundFirst, std::int64_t roundCount,
                                   std::int64_t batch, int rank, int ranks) {
  std::vector<Stretch> stretches;
  for (std::int64_t from = batch * rank; from < roundCount; from += batch * ranks) {
    stretches.push_back({roundFirst + from, std::min(batch, roundCount - from)});
  }
  return stretches;
}

std::vector<PointResult> inGridOrder(std::vector<PointResult> gathered, std::int64_t roundCount,
                                     std::int64_t batch, int ranks) {
  if (ranks == 1) return gathered;
  if (static_cast<std::int64_t>(gathered.size()) != roundCount) {
    throw std::logic_error("the ranks' results do not cover their round");
  }
  std::vector<PointResult> ordered(gathered.size());
  auto next = gathered.begin();
  for (int rank = 0; rank < ranks; ++rank) {
    for (const Stretch& s : rankStretches(0, roundCount, batch, rank, ranks)) {
      std::move(next, next + s.count, ordered.begin() + s.first);
      next += s.count;
    }
  }
  return ordered;
}

std::vector<PointResult> chainsInGridOrder(std::vector<PointResult> gathered, std::int64_t places,
                                           std::int64_t chains, std::int64_t lanes, int ranks) {
  if (ranks == 1) return gathered;
  if (static_cast<std::int64_t>(gathered.size()) != places * chains) {
    throw std::logic_error("the ranks' results do not cover their block of chains");
  }
  std::vector<PointResult> ordered(gathered.size());
  auto next = gathered.begin();
  for (int rank = 0; rank < ranks; ++rank) {
    const std::vector<Stretch> groups = rankStretches(0, chains, lanes, rank, ranks);
    for (std::int64_t place = 0; place < places; ++place) {
      for (const Stretch& g : groups) {
        // With 5 chains in groups of 2 over 2 ranks, rank 1's group starts at chain 2, so its
        // results of place 1 go to 1 * 5 + 2 = 7.
        std::move(next, next + g.count, ordered.begin() + place * chains + g.first);
        next += g.count;
      }
    }
  }
  return ordered;
}

}  // namespace pendula::lab

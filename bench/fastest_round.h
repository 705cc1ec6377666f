// The figure of a benchmark in rounds: each side counts its fastest round, since other
// work on a shared machine only ever slows a round down.
#pragma once

namespace pendula::bench {

// Keeps the fastest of the rounds in `fastest` (0 before the first).
inline void keepFastest(double& fastest, double round) {
  if (fastest <= 0 || round < fastest) fastest = round;
}

}  // namespace pendula::bench

// A caller's way to give up batch runs it no longer wants (the explorer's cells of a view
// replaced by another): asked between two stretches of steps, where the runs look at the
// stop signals, so that a batch ends within a thousand steps of being given up.
#pragma once

#include <functional>

namespace pendula::lab {

// Thrown out of a batch run whose AbandonCheck said so; its results are not wanted.
struct RunsAbandoned {};

// True once the runs are not wanted any more; empty for runs that always finish.
using AbandonCheck = std::function<bool()>;

inline void checkAbandon(const AbandonCheck& abandoned) {
  if (abandoned && abandoned()) throw RunsAbandoned{};
}

}  // namespace pendula::lab

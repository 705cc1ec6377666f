// A sweep whose points of the first axis start from their neighbour's final state, so
// that a branch of motion is followed along the axis and hysteresis shows.
#pragma once

#include "lab/sweep/run/sweep_runner.h"

namespace pendula::lab {

// The chains of a following sweep: one for each value of the second axis (one chain
// with a single axis), each stepping along the first axis from the given values. The
// chains run in parallel, lanes of a batch being different chains at the same place on
// their axis, and each chain's points run in order on one thread, so the results are
// the same for any thread count. An overflowed point leaves its chain to start again
// from the given values. The results go to `sink` in grid order, the down pass of
// SweepFollow::Both after the up pass at points() + index. Rank 0 runs every chain; the
// other ranks wait for its end and return an empty summary. A stop ends every rank with
// StopRequested.
SweepSummary runFollowingSweep(const SweepSettings& settings, const ResultSink& sink,
                               StepFunction step, const SweepProcesses& processes,
                               const SweepHooks& hooks);

// The index of the value each chain of `pass` (0 up or down alone, 1 the down pass of
// Both) takes at its `place`-th point.
std::int64_t followedIndex(const SweepSettings& settings, int pass, std::int64_t place);

}  // namespace pendula::lab

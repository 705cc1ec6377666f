// A sweep whose points of the first axis start from their neighbour's final state, so
// that a branch of motion is followed along the axis and hysteresis shows.
#pragma once

#include "lab/sweep/run/sweep_runner.h"

namespace pendula::lab {

// The chains of a following sweep: one for each value of the second axis (one chain
// with a single axis), each stepping along the first axis from the given values. Chains
// go in fixed groups of 8 (one with the program model and a step function), the lanes of
// a batch being different chains at the same place on their axis; each group's points
// run in order on one thread, the groups in parallel, so the results are the same for
// any thread and rank count. An overflowed point leaves its chain to start again from
// the given values. With several ranks each takes every size-th group, as the batches of
// a plain sweep's round go round; the down pass of SweepFollow::Both goes on from the up
// pass's last states, so a group runs both passes. The places run in blocks: rank 0
// gathers each block and passes the results to `sink` in grid order, the down pass after
// the up pass at points() + index, and returns the summary; the other ranks return an
// empty one. A stop asked of any rank ends every rank at the end of the block with
// StopRequested.
SweepSummary runFollowingSweep(const SweepSettings& settings, const ResultSink& sink,
                               StepFunction step, const SweepProcesses& processes,
                               const SweepHooks& hooks);

// The index of the value each chain of `pass` (0 up or down alone, 1 the down pass of
// Both) takes at its `place`-th point.
std::int64_t followedIndex(const SweepSettings& settings, int pass, std::int64_t place);

}  // namespace pendula::lab

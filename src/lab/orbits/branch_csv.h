// A continued branch as CSV: `#` lines naming the run, then one row per point, every
// column a number so that numeric readers take it whole.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "lab/orbits/orbit_continuation.h"

namespace pendula::lab {

// The bifurcation column's numbers: 0 none, 1 fold, 2 branch point, 3 period doubling,
// 4 torus.
int bifurcationCode(Bifurcation kind);

// The parameters a branch's files name beside the continued one, with their values, in
// the files' order.
std::vector<std::pair<OrbitParameter, double>> fixedParameters(
    const ContinuationSettings& settings);

std::string branchCsv(const ContinuationSettings& settings, const ContinuationOutcome& outcome);

// What a user reads on the terminal: each branch's extent and its bifurcations.
void writeBranchSummary(const ContinuationSettings& settings, const ContinuationOutcome& outcome,
                        std::ostream& out);

}  // namespace pendula::lab

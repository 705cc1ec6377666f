// What the program model's float clock does over a sweep's runs: the notes a collection
// makes of its clock (where its advance bends from the step, where it stops), for the
// steps each run takes at the grid's step sizes.
#pragma once

#include <string>
#include <vector>

#include "lab/sweep/run/sweep_runner.h"

namespace pendula::lab {

// None in the ode model, whose clock is exact. With a varied step size, the notes of its
// first and last values, each naming its step size.
std::vector<std::string> sweepClockNotes(const SweepSettings& settings);

}  // namespace pendula::lab

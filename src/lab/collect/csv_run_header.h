// The comment lines a collection's CSV starts with, before its header row: the program and
// its version, the model, how it advanced, and every input in the text its record keeps,
// so that the file says what run it holds. Readers that skip lines starting with '#'
// (pandas' comment='#', numpy.loadtxt) read past them.
#pragma once

#include <string>

#include "lab/collect/collect_settings.h"

namespace pendula::lab {

// "# pendula VERSION collect\n# model ode\n# integrator rk4\n# step-size 0.02\n..." with
// "# tolerance T" only for an adaptive integrator and "# section PHASE" only for a section.
std::string csvRunHeader(const CollectSettings& settings);

// An input's text as the run's record and its CSV keep it: a float's printed form without
// its blanks, a double's shortest form that reads back to its bits.
std::string inputText(float value);
std::string inputText(double value);

}  // namespace pendula::lab

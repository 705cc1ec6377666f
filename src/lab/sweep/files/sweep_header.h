// What names a sweep's run in its files: the program, the model and its integrator,
// every fixed value, the step counts, the varied values and the measures, as the CSV's
// "#" lines and the HDF5 file's command line.
#pragma once

#include <string>
#include <vector>

#include "lab/sweep/run/sweep_runner.h"

namespace pendula::lab {

// One fact of the run: a sweep option without its dashes and its value ("coupling",
// "0.2"), or "pendula" and "integrator", which are none.
struct RunFact {
  std::string key;
  std::string value;
};

// In order: pendula VERSION sweep, model, integrator, the fixed values (step size first),
// ignore, store or sections, each vary, follow when the sweep follows, measure, and section and
// period-tolerance when the measures read them. The same for any thread count, rank count or
// resume.
std::vector<RunFact> sweepRunFacts(const SweepSettings& settings);

// The word --follow takes for `follow`: up, down or both ("none" when not following).
const char* sweepFollowName(SweepFollow follow);

// The facts as the CSV's comment lines: "# KEY VALUE\n" each.
std::string sweepCommentLines(const SweepSettings& settings);

// The facts that are options as one command line, "pendula sweep --model ode ...":
// what runs the sweep again, without the file names and the thread count. A --vary text
// longer than `longestVary` stands as NAME=(a list of N values).
std::string sweepCanonicalCommand(const SweepSettings& settings,
                                  std::size_t longestVary = std::string::npos);

// The --vary text of an axis: as given, or made from its values when none was given.
std::string varyTextOf(const GridAxis& axis);

// The measures' names in the order the facts list them, separated by commas.
std::string measureNames(const SweepMeasures& measures);

}  // namespace pendula::lab

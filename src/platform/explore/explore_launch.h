// Enter on a chosen point: the interactive program's animation in a window of its own,
// started from this very binary with a key script that types the point's ten values
// into the parameter dialog.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "lab/sweep/run/sweep_values.h"

namespace pendula {

// What to type into a single-precision field of the dialog for `value`: the shortest
// text the field takes (at most 8 characters of a minus, digits and one point) that
// reads back to the float nearest `value`; when none does, the text whose reading is
// nearest to it among those `accepts` takes.
struct FieldText {
  std::string text;
  bool exact = true;  // it reads back to the float nearest `value`
};
FieldText fieldTextFor(double value, bool (*accepts)(float));

// The key script that answers the dialog with `inputs` after opening it with N; when
// `screenSetUp` is false, first the two Enter keys of the first run's screen questions
// (VGA, the circle looks round). `inexact` gets the options of the values typed as the
// nearest the field takes.
std::string animationKeys(const lab::SweepInputs& inputs, bool screenSetUp,
                          std::vector<std::string>* inexact = nullptr);

// Starts `arguments` (arguments[0] is only the name the child sees) as /proc/self/exe,
// with no shell and without the explorer's PENDULA_STATS, and returns its process id; -1 and
// `error` when it could not start.
pid_t spawnThisProgram(const std::vector<std::string>& arguments, std::string* error);

// Collects the children of `pids` that have ended, without waiting; drops them from it.
void reapEnded(std::vector<pid_t>& pids);

}  // namespace pendula

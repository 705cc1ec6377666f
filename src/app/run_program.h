// The process entry as a function: options, fonts, front-end, the program, and the
// exit status. It keeps no state between calls, so a fuzz target can call it in-process.
#pragma once

#include <string>
#include <vector>

namespace pendula {

// Exit statuses of the process.
inline constexpr int kExitNormal = 0;      // every end of the program
inline constexpr int kExitFailure = 1;     // an internal failure (out of memory, ...)
inline constexpr int kExitUsage = 2;       // a bad option or key script, no display
inline constexpr int kExitPollBudget = 3;  // --max-polls reached

// Runs the whole program with the command line `argv` (argv[0] the program name) and
// returns the exit status. Never throws.
int runProgram(int argc, char** argv);

// The same with the arguments after the program name.
int runProgram(const std::vector<std::string>& arguments);

}  // namespace pendula

// The command line of the pendula program: which front-end, the key script of a
// headless run, accepted screen modes, the poll budget and the end-of-run dumps.
#pragma once

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace pendula {

enum class DisplayChoice { Automatic, Window, Terminal, Headless };

struct Options {
  DisplayChoice display = DisplayChoice::Automatic;
  std::optional<std::string> keys;      // --keys SCRIPT
  std::optional<std::string> keysFile;  // --keys-file FILE
  std::optional<std::set<int>> modes;   // --modes; empty set for "none"
  long long maxPolls = 50000000;        // --max-polls N
  std::optional<std::string> dumpText;  // --dump-text FILE
  std::optional<std::string> dumpPng;   // --dump-png FILE
  bool unpaced = false;                 // --unpaced
  bool help = false;                    // --help: print the usage and do nothing else
};

// A command line that cannot be obeyed; the message is one line naming the problem.
struct OptionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name. Each option that takes a value accepts
// it as "--name=VALUE" or as the next argument. Throws OptionError.
Options parseOptions(const std::vector<std::string>& arguments);

// The usage text printed by --help.
std::string usageText();

}  // namespace pendula

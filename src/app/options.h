// The command line of the interactive pendula program: which front-end, the key script
// of a headless run, accepted screen modes, the poll budget and the end-of-run dumps;
// and the CLI11 parsing shared with the subcommands.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace pendula {

enum class DisplayChoice { Automatic, Window, Terminal, Headless };

struct Options {
  DisplayChoice display = DisplayChoice::Automatic;
  std::optional<std::string> keys;       // --keys SCRIPT
  std::optional<std::string> keysFile;   // --keys-file FILE
  std::optional<std::set<int>> modes;    // --modes; empty set for "none"
  long long maxPolls = 50000000;         // --max-polls N
  std::optional<std::string> dumpText;   // --dump-text FILE
  std::optional<std::string> dumpPng;    // --dump-png FILE
  bool unpaced = false;                  // --unpaced
  bool panel = false;                    // --panel: the analysis panel beside the screen
  std::optional<std::string> panelDump;  // --panel-dump FILE, "-" for standard output
  bool help = false;                     // --help: print the usage and do nothing else
  bool version = false;                  // --version: print the version and do nothing else
};

// Why `--panel-dump -` and the terminal front-end do not go together.
inline constexpr const char* kPanelDumpOnTheTerminal =
    "--panel-dump -: the terminal front-end draws on standard output; name a file instead";

// A command line that cannot be obeyed; the message is one line naming the problem.
struct OptionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The interactive program's options on the root command, bound to text it keeps; the
// values are checked by options() once the line is parsed.
class InteractiveOptions {
 public:
  void addTo(CLI::App& root);
  // Whether any option of the interactive program (not --help or --version) was given.
  bool anyGiven() const;
  // The name of the first option given, for a message.
  std::string firstGiven() const;
  // The checked options; throws OptionError.
  Options options() const;

 private:
  std::string display_, keys_, keysFile_, modes_, maxPolls_, dumpText_, dumpPng_, panelDump_;
  bool unpaced_ = false, panel_ = false, help_ = false, version_ = false;
  std::vector<CLI::Option*> interactive_;
  CLI::Option* display_option_ = nullptr;
  CLI::Option* keys_option_ = nullptr;
  CLI::Option* keysFile_option_ = nullptr;
  CLI::Option* modes_option_ = nullptr;
  CLI::Option* maxPolls_option_ = nullptr;
  CLI::Option* dumpText_option_ = nullptr;
  CLI::Option* dumpPng_option_ = nullptr;
  CLI::Option* unpaced_option_ = nullptr;
  CLI::Option* panel_option_ = nullptr;
  CLI::Option* panelDump_option_ = nullptr;
};

// Parses `arguments` (after the program name) into `root` and its subcommands. Each
// option that takes a value accepts it as "--name=VALUE" or as the next argument. A
// CLI11 error, an unknown option or a stray argument becomes an OptionError with one
// line. Returns false when a subcommand asked for its help, which is then printed.
bool parseCommandLine(CLI::App& root, const std::vector<std::string>& arguments);

// The usage text printed by --help, with one line per subcommand of `root`.
std::string usageText(const CLI::App& root);

// Checks a dump name before the run: its directory exists, it is absent or a regular
// file, and it ends in `extension`. Throws OptionError.
void checkDumpName(const std::string& option, const std::string& path,
                   const std::string& extension);

}  // namespace pendula

// The command line through CLI11: the interactive program's options with their checks,
// the parsing shared with the subcommands, and one clear line for every mistake.
#include "app/options.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <iostream>

#include "app/subcommand.h"
#include "lab/base/lab_errors.h"
#include "services/files/standard_output.h"

namespace pendula {

using lab::inQuotes;

namespace {

constexpr long long kMaxPollLimit = 1'000'000'000'000'000'000LL;

DisplayChoice displayFrom(const std::string& value) {
  if (value == "window") return DisplayChoice::Window;
  if (value == "terminal") return DisplayChoice::Terminal;
  if (value == "headless") return DisplayChoice::Headless;
  throw OptionError("--display must be window, terminal or headless, not " + inQuotes(value));
}

std::set<int> modesFrom(const std::string& value) {
  if (value == "none") return {};
  std::set<int> modes;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = value.find(',', start);
    const std::string item = value.substr(start, comma - start);
    if (item == "12" || item == "9" || item == "2" || item == "3") {
      modes.insert(std::stoi(item));
    } else {
      throw OptionError(
          "--modes takes a comma-separated list of 12, 9, 2, 3 or the word none, "
          "not " +
          inQuotes(value));
    }
    if (comma == std::string::npos) return modes;
    start = comma + 1;
  }
}

long long pollsFrom(const std::string& value) {
  long long polls = 0;
  bool valid = !value.empty();
  for (char c : value) {
    if (c < '0' || c > '9' || polls > kMaxPollLimit / 10) {
      valid = false;
      break;
    }
    polls = polls * 10 + (c - '0');
  }
  if (!valid || polls < 1 || polls > kMaxPollLimit) {
    throw OptionError("--max-polls takes a whole number of polls from 1 to 10^18, not " +
                      inQuotes(value));
  }
  return polls;
}

// The option `name` ("--keys") of `command`, or null.
const CLI::Option* optionNamed(const CLI::App& command, const std::string& name) {
  for (const CLI::Option* option : command.get_options()) {
    if (option->check_name(name)) return option;
  }
  return nullptr;
}

bool takesNoValue(const CLI::Option* option) { return option->get_expected_max() == 0; }

// CLI11 reads "--name=" as a missing value and would take the next argument instead, and
// it reads "--flag=VALUE" as a value for a flag. Splits the one into "--name" and "", and
// refuses the other, with the arguments that are an option's value left as they are.
std::vector<std::string> prepared(const CLI::App& root, const std::vector<std::string>& arguments) {
  std::vector<std::string> result;
  const CLI::App* command = &root;
  bool valueNext = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (valueNext) {
      valueNext = false;
      result.push_back(argument);
      continue;
    }
    if (argument == "--") {
      result.insert(result.end(), arguments.begin() + static_cast<long>(i), arguments.end());
      break;
    }
    const std::size_t equals = argument.find('=');
    if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      const std::string name = argument.substr(0, equals);
      const CLI::Option* option = optionNamed(*command, name);
      if (option != nullptr && takesNoValue(option)) {
        throw OptionError(name + " takes no value");
      }
      if (option != nullptr && equals + 1 == argument.size()) {
        result.push_back(name);
        result.push_back("");
        continue;
      }
      result.push_back(argument);
      continue;
    }
    if (argument.size() > 1 && argument[0] == '-') {
      const CLI::Option* option = optionNamed(*command, argument);
      valueNext = option != nullptr && option->get_expected_min() > 0;
    } else if (command == &root) {
      for (const CLI::App* sub : root.get_subcommands({})) {
        if (sub->check_name(argument)) command = sub;
      }
    }
    result.push_back(argument);
  }
  return result;
}

// The first argument that no option or subcommand took, as one line.
void refuseExtras(const CLI::App& command, const std::string& helpHint) {
  const std::vector<std::string> extras = command.remaining();
  if (extras.empty()) return;
  const std::string& first = extras.front();
  if (first.size() > 1 && first[0] == '-') {
    throw OptionError("unknown option " + inQuotes(first) + " (see " + helpHint + ")");
  }
  throw OptionError("unexpected argument " + inQuotes(first) + " (see " + helpHint + ")");
}

bool endsWith(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - static_cast<long>(end.size()),
                    [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

}  // namespace

void refuseRepeats(const CLI::App& command) {
  for (const CLI::Option* option : command.get_options()) {
    // A list (plot's INPUT...) holds one result per value it was given.
    if (option->get_items_expected_max() > 1) continue;
    if (option->count() > 1) {
      throw OptionError(option->get_name(false, true) + " is given more than once");
    }
  }
}

void InteractiveOptions::addTo(CLI::App& root) {
  display_option_ = root.add_option("--display", display_, "window, terminal or headless")
                        ->type_name("window|terminal|headless");
  keys_option_ = root.add_option("--keys", keys_, "the key script of a headless or window run");
  keysFile_option_ =
      root.add_option("--keys-file", keysFile_, "the key script read from FILE")->type_name("FILE");
  modes_option_ = root.add_option("--modes", modes_, "the screen modes the display accepts");
  maxPolls_option_ = root.add_option("--max-polls", maxPolls_, "the poll budget of a headless run");
  dumpText_option_ =
      root.add_option("--dump-text", dumpText_, "the screen's text at the end")->type_name("FILE");
  dumpPng_option_ =
      root.add_option("--dump-png", dumpPng_, "the screen's picture at the end")->type_name("FILE");
  unpaced_option_ = root.add_flag("--unpaced", unpaced_, "never wait for a frame");
  panel_option_ = root.add_flag("--panel", panel_, "the analysis panel beside the screen");
  panelDump_option_ = root.add_option("--panel-dump", panelDump_,
                                      "the panel's section points (- for standard output)")
                          ->type_name("FILE");
  root.add_flag("-h,--help", help_, "show the usage");
  root.add_flag("--version", version_, "show the version");
  interactive_ = {display_option_,  keys_option_,     keysFile_option_, modes_option_,
                  maxPolls_option_, dumpText_option_, dumpPng_option_,  unpaced_option_,
                  panel_option_,    panelDump_option_};
}

bool InteractiveOptions::anyGiven() const {
  return std::any_of(interactive_.begin(), interactive_.end(), given);
}

std::string InteractiveOptions::firstGiven() const {
  for (const CLI::Option* option : interactive_) {
    if (given(option)) return option->get_name(false, true);
  }
  return "";
}

Options InteractiveOptions::options() const {
  Options options;
  options.help = help_;
  options.version = version_;
  if (help_ || version_) return options;
  options.unpaced = unpaced_;
  options.panel = panel_;
  if (given(display_option_)) options.display = displayFrom(display_);
  if (given(keys_option_)) options.keys = keys_;
  if (given(keysFile_option_)) {
    if (keysFile_.empty()) throw OptionError("--keys-file needs a file name");
    options.keysFile = keysFile_;
  }
  if (given(modes_option_)) options.modes = modesFrom(modes_);
  if (given(maxPolls_option_)) options.maxPolls = pollsFrom(maxPolls_);
  if (given(dumpText_option_)) {
    if (dumpText_.empty()) throw OptionError("--dump-text needs a file name");
    options.dumpText = dumpText_;
  }
  if (given(dumpPng_option_)) {
    if (dumpPng_.empty()) throw OptionError("--dump-png needs a file name");
    options.dumpPng = dumpPng_;
  }

  if (given(panelDump_option_)) {
    if (panelDump_.empty()) throw OptionError("--panel-dump needs a file name");
    if (!options.panel) throw OptionError("--panel-dump needs --panel");
    options.panelDump = panelDump_;
  }

  const bool headless = options.display == DisplayChoice::Headless;
  if (headless && !options.keys && !options.keysFile) {
    throw OptionError("--display=headless needs a key script: --keys SCRIPT or --keys-file FILE");
  }
  if (options.keys && options.keysFile) {
    throw OptionError("give either --keys or --keys-file, not both");
  }
  const bool window = options.display == DisplayChoice::Window;
  if (!headless && !window && (options.keys || options.keysFile)) {
    throw OptionError("--keys and --keys-file need --display=headless or --display=window");
  }
  if (!headless && given(maxPolls_option_)) {
    throw OptionError("--max-polls needs --display=headless");
  }
  if (options.dumpText && !namesStandardOutput(*options.dumpText)) {
    checkDumpName("--dump-text", *options.dumpText, ".txt");
  }
  if (options.dumpPng) checkDumpName("--dump-png", *options.dumpPng, ".png");
  if (options.panelDump && *options.panelDump == "-") {
    // The terminal draws on standard output: the dump cannot share it.
    if (options.display == DisplayChoice::Terminal) throw OptionError(kPanelDumpOnTheTerminal);
  } else if (options.panelDump) {
    checkDumpName("--panel-dump", *options.panelDump, ".csv");
  }
  return options;
}

void checkDumpName(const std::string& option, const std::string& path,
                   const std::string& extension) {
  const std::string named = option + " " + inQuotes(path);
  if (!endsWith(path, extension)) {
    throw OptionError(named + ": the name must end in " + extension);
  }
  const std::size_t slash = path.rfind('/');
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw OptionError(named + ": there is no directory " + inQuotes(directory));
  }
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) throw OptionError(named + ": it is a directory");
    // A FIFO would block the end of the run, a device is no place for a dump.
    if (!S_ISREG(info.st_mode)) throw OptionError(named + ": it is not a regular file");
  }
}

bool parseCommandLine(CLI::App& root, const std::vector<std::string>& arguments) {
  std::vector<std::string> reversed = prepared(root, arguments);
  std::reverse(reversed.begin(), reversed.end());
  try {
    root.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    std::cout << root.help() << std::flush;
    return false;
  } catch (const CLI::ArgumentMismatch& error) {
    // "--keys: 1 required TEXT missing" and the like.
    const std::string text = error.what();
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos && text.rfind("-", 0) == 0) {
      throw OptionError(text.substr(0, colon) + " needs a value");
    }
    throw OptionError(text);
  } catch (const CLI::ParseError& error) {
    throw OptionError(error.what());
  }
  refuseExtras(root, "--help");
  refuseRepeats(root);
  for (const CLI::App* sub : root.get_subcommands()) {
    refuseExtras(*sub, "pendula " + sub->get_name() + " --help");
    refuseRepeats(*sub);
  }
  return true;
}

std::string usageText(const CLI::App& root) {
  std::string commands;
  for (const CLI::App* sub : root.get_subcommands({})) {
    std::string name = "  " + sub->get_name();
    name.resize(std::max<std::size_t>(name.size() + 1, 23), ' ');
    commands += name + sub->get_description() + "\n";
  }
  return "Usage: pendula [--display=window|terminal|headless] [options]\n"
         "       pendula COMMAND [options]   (pendula COMMAND --help for its options)\n"
         "Two coupled, damped pendula, animated and steered by single keys.\n"
         "\n"
         "  --display=window|terminal|headless\n"
         "                       where the screen is shown; by default the window when a\n"
         "                       display server answers, else the terminal\n"
         "  --unpaced            show at most 60 frames a second but never wait for one\n"
         "  --modes LIST         the screen modes the display accepts: a comma-separated\n"
         "                       list of 12 (VGA), 9 (EGA), 2 (CGA), 3 (Hercules), or none\n"
         "  --dump-text FILE     at the end, write the screen's text to FILE (UTF-8, .txt;\n"
         "                       - for standard output)\n"
         "  --dump-png FILE      at the end, write the screen's picture to FILE (.png)\n"
         "  --panel              beside the screen, the phase portrait and the drive's\n"
         "                       section as they build up (window and terminal)\n"
         "  --panel-dump FILE    write the panel's section points to FILE as collect\n"
         "                       --section 0 --csv writes them (.csv): the last run's\n"
         "                       points; - streams every run's to standard output, each\n"
         "                       after its header (not with the terminal)\n"
         "  --help               show this text\n"
         "  --version            show the program's version\n"
         "\n"
         "Headless runs (no screen shown, keys from a script):\n"
         "  --keys SCRIPT        the keys to type, e.g. \"{idle 5}e\"\n"
         "  --keys-file FILE     the same, read from FILE (its line ends are not keys)\n"
         "  --max-polls N        end with status 3 after N keyboard polls (default 50000000)\n"
         "With --display=window, --keys and --keys-file type their keys first; the window\n"
         "then takes the user's keys.\n"
         "\n"
         "Keys the window and the terminal read themselves (the program never sees them):\n"
         "  Ctrl+Tab             fast forward (as --unpaced) on and off; in a terminal that\n"
         "                       sends Ctrl+Tab as Tab, Ctrl-F\n"
         "\n"
         "Key scripts: a printable character is its key (\"{{\" is \"{\"); {Enter} {Backspace}\n"
         "{Tab} {Esc} {Ctrl-C} {Up} {Down} {Left} {Right} {Home} {End} {PgUp} {PgDn} {Ins}\n"
         "{Del} {F1}..{F12}; {Key N} the key with code N (0-255); {idle N} N polls find no\n"
         "key; {snap NAME} writes NAME.txt and NAME.png of the screen.\n"
         "\n"
         "Commands:\n" +
         commands +
         "\n"
         "Exit status: 0 at the program's end, 2 for a bad option or key script, 3 when\n"
         "--max-polls is reached, 1 for an internal failure. collect: 0 when complete, 2\n"
         "for a bad option (nothing written), 4 for an overflow of the model, 1 when a file\n"
         "cannot be written, 130 or 143 after SIGINT or SIGTERM; verify: 0 when every file\n"
         "is identical, 1 otherwise.\n";
}

}  // namespace pendula

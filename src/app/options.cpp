// Parses the command line into Options, with one clear line for every mistake.
#include "app/options.h"

#include <string_view>

namespace pendula {

namespace {

constexpr long long kMaxPollLimit = 1'000'000'000'000'000'000LL;

// A value quoted for a one-line message: bytes outside printable ASCII as \xNN.
std::string quoted(std::string_view value) {
  std::string text = "\"";
  for (char c : value) {
    if (c >= 32 && c <= 126) {
      text += c;
    } else {
      static const char digits[] = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(c);
      text += "\\x";
      text += digits[byte >> 4];
      text += digits[byte & 15];
    }
  }
  return text + "\"";
}

DisplayChoice displayFrom(const std::string& value) {
  if (value == "window") return DisplayChoice::Window;
  if (value == "terminal") return DisplayChoice::Terminal;
  if (value == "headless") return DisplayChoice::Headless;
  throw OptionError("--display must be window, terminal or headless, not " + quoted(value));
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
          quoted(value));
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
                      quoted(value));
  }
  return polls;
}

// The option names that take a value.
bool takesValue(std::string_view name) {
  return name == "--display" || name == "--keys" || name == "--keys-file" || name == "--modes" ||
         name == "--max-polls" || name == "--dump-text" || name == "--dump-png";
}

template <class T>
void setOnce(std::optional<T>& slot, T value, const std::string& name) {
  if (slot) throw OptionError(name + " is given more than once");
  slot = std::move(value);
}

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments) {
  Options options;
  bool displayGiven = false;
  bool maxPollsGiven = false;
  bool unpacedGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string name = argument;
    std::optional<std::string> value;
    if (const std::size_t equals = argument.find('=');
        argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    if (name == "--help" || name == "-h") {
      if (value) throw OptionError("--help takes no value");
      options.help = true;
      return options;
    }
    if (name == "--unpaced") {
      if (value) throw OptionError("--unpaced takes no value");
      if (unpacedGiven) throw OptionError("--unpaced is given more than once");
      unpacedGiven = true;
      options.unpaced = true;
      continue;
    }
    if (!takesValue(name)) {
      throw OptionError("unknown option " + quoted(argument) + " (see --help)");
    }
    if (!value) {
      if (i + 1 >= arguments.size()) throw OptionError(name + " needs a value");
      value = arguments[++i];
    }
    if (name == "--display") {
      if (displayGiven) throw OptionError("--display is given more than once");
      displayGiven = true;
      options.display = displayFrom(*value);
    } else if (name == "--keys") {
      setOnce(options.keys, *value, name);
    } else if (name == "--keys-file") {
      if (value->empty()) throw OptionError("--keys-file needs a file name");
      setOnce(options.keysFile, *value, name);
    } else if (name == "--modes") {
      setOnce(options.modes, modesFrom(*value), name);
    } else if (name == "--max-polls") {
      if (maxPollsGiven) throw OptionError("--max-polls is given more than once");
      maxPollsGiven = true;
      options.maxPolls = pollsFrom(*value);
    } else if (name == "--dump-text") {
      if (value->empty()) throw OptionError("--dump-text needs a file name");
      setOnce(options.dumpText, *value, name);
    } else if (name == "--dump-png") {
      if (value->empty()) throw OptionError("--dump-png needs a file name");
      setOnce(options.dumpPng, *value, name);
    }
  }

  const bool headless = options.display == DisplayChoice::Headless;
  if (headless && !options.keys && !options.keysFile) {
    throw OptionError("--display=headless needs a key script: --keys SCRIPT or --keys-file FILE");
  }
  if (options.keys && options.keysFile) {
    throw OptionError("give either --keys or --keys-file, not both");
  }
  if (!headless && (options.keys || options.keysFile)) {
    throw OptionError("--keys and --keys-file need --display=headless");
  }
  if (!headless && maxPollsGiven) {
    throw OptionError("--max-polls needs --display=headless");
  }
  return options;
}

std::string usageText() {
  return "Usage: pendula [--display=window|terminal|headless] [options]\n"
         "Two coupled, damped pendula, animated and steered by single keys.\n"
         "\n"
         "  --display=window|terminal|headless\n"
         "                       where the screen is shown; by default the window when a\n"
         "                       display server answers, else the terminal\n"
         "  --unpaced            show at most 60 frames a second but never wait for one\n"
         "  --modes LIST         the screen modes the display accepts: a comma-separated\n"
         "                       list of 12 (VGA), 9 (EGA), 2 (CGA), 3 (Hercules), or none\n"
         "  --dump-text FILE     at the end, write the screen's text to FILE (UTF-8)\n"
         "  --dump-png FILE      at the end, write the screen's picture to FILE\n"
         "  --help               show this text\n"
         "\n"
         "Headless runs (no screen shown, keys from a script):\n"
         "  --keys SCRIPT        the keys to type, e.g. \"{idle 5}e\"\n"
         "  --keys-file FILE     the same, read from FILE (its line ends are not keys)\n"
         "  --max-polls N        end with status 3 after N keyboard polls (default 50000000)\n"
         "\n"
         "Key scripts: a printable character is its key (\"{{\" is \"{\"); {Enter} {Backspace}\n"
         "{Tab} {Esc} {Ctrl-C} {Up} {Down} {Left} {Right} {Home} {End} {PgUp} {PgDn} {Ins}\n"
         "{Del} {F1}..{F12}; {Key N} the key with code N (0-255); {idle N} N polls find no\n"
         "key; {snap NAME} writes NAME.txt and NAME.png of the screen.\n"
         "\n"
         "Exit status: 0 at the program's end, 2 for a bad option or key script, 3 when\n"
         "--max-polls is reached, 1 for an internal failure.\n";
}

}  // namespace pendula

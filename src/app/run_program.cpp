// The process entry: reads the command line, dispatches a subcommand or loads the fonts,
// chooses the front-end, runs the program and turns every way it can end into an exit
// status.
#include "app/run_program.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <sstream>

#include "app/command_tree.h"
#include "app/options.h"
#include "app/subcommand.h"
#include "main/swing2.h"
#include "platform/headless/headless_frontend.h"
#include "platform/headless/key_file.h"
#include "platform/headless/key_script.h"
#include "platform/shared/frontends.h"
#include "platform/shared/screen_dump_files.h"
#include "platform/shared/screen_image.h"
#include "services/machine.h"
#include "services/runtime/errors.h"
#include "services/screen/font.h"

namespace pendula {

namespace {

// The command line of the current call, for the subcommands that record it.
std::vector<std::string> currentCommandLine;

// The polls of a window's key script: the user, not a budget, ends a window's run.
constexpr long long kUnlimitedPolls = std::numeric_limits<long long>::max();

// A start-up problem the user can fix: one line on stderr, exit status 2.
struct UsageProblem {
  std::string message;
};

void complain(const std::string& message) { std::cerr << "Pendula: " << message << std::endl; }

// The tokens of a headless run's key script; none for the other front-ends.
KeyScript keyScriptOf(const Options& options) {
  if (options.keysFile) {
    try {
      return readKeyFile(*options.keysFile);
    } catch (const KeyFileError& error) {
      throw UsageProblem{error.what()};
    }
  }
  if (options.keys) return parseKeyScript(*options.keys);
  return {};
}

// The front-end the options ask for, or the best one this session offers.
std::unique_ptr<Frontend> chooseFrontend(const Options& options, KeyScript keys) {
  FrontendOptions frontendOptions;
  frontendOptions.unpaced = options.unpaced;
  frontendOptions.panel = options.panel;
  if (options.panelDump) frontendOptions.panelDump = *options.panelDump;
  switch (options.display) {
    case DisplayChoice::Headless:
      if (options.panel) {
        complain(
            "--panel is ignored in a headless run; pendula collect --section 0 gives "
            "the section");
      }
      return std::make_unique<HeadlessFrontend>(std::move(keys), options.maxPolls);
    case DisplayChoice::Window: {
      if (!keys.empty()) {
        // The headless front-end walks the script ({idle N} and {snap NAME} too); the
        // window asks it for a key until it is used up.
        auto script = std::make_shared<HeadlessFrontend>(std::move(keys), kUnlimitedPolls);
        frontendOptions.scriptedKeys =
            [script](const Screen& screen) -> std::optional<std::string> {
          if (script->scriptDone()) return std::nullopt;
          return script->poll(screen);
        };
      }
      std::string whyNot;
      if (auto window = openWindowFrontend(frontendOptions, &whyNot)) return window;
      throw UsageProblem{"--display=window: " + whyNot};
    }
    case DisplayChoice::Terminal:
      if (!terminalAvailable()) {
        throw UsageProblem{"--display=terminal: standard input and output are not both terminals"};
      }
      return makeTerminalFrontend(frontendOptions);
    case DisplayChoice::Automatic:
      break;
  }
  std::string whyNot;
  if (auto window = openWindowFrontend(frontendOptions, &whyNot)) return window;
  if (terminalAvailable()) {
    if (options.panelDump == "-") throw UsageProblem{kPanelDumpOnTheTerminal};
    // A display that was named but shows nothing deserves a word; no display at all
    // is the terminal's usual case.
    if (displayNamed()) complain(whyNot + "; using the terminal");
    return makeTerminalFrontend(frontendOptions);
  }
  if (displayNamed()) {
    throw UsageProblem{whyNot +
                       "; no terminal either: use --display=headless with --keys or --keys-file"};
  }
  throw UsageProblem{
      "no display and no terminal; use --display=headless with --keys or --keys-file"};
}

int failure(const char* what) {
  complain(std::string("internal error: ") + what);
  return kExitFailure;
}

// Turns the way `body` ended into an exit status. A run-time error that escaped every
// handler goes to `escaped`, which reports it as an unrecoverable error.
template <class Body, class Escaped>
int statusOf(Body&& body, Escaped&& escaped) {
  try {
    body();
    return kExitNormal;  // the end of the main module's code ends the program normally
  } catch (const ProgramEnd&) {
    return kExitNormal;
  } catch (const PollBudgetExhausted& budget) {
    complain("--max-polls " + std::to_string(budget.polls) + " reached before the program ended");
    return kExitPollBudget;
  } catch (const RunError& error) {
    return escaped(error);
  } catch (const std::bad_alloc&) {
    complain("out of memory");
    return kExitFailure;
  } catch (const std::exception& error) {
    return failure(error.what());
  } catch (...) {
    return failure("unknown exception");
  }
}

// Runs the program on `machine` and returns the exit status.
int runSwing2(Machine& machine) {
  return statusOf(
      [&] {
        const auto program = std::make_unique<Swing2>(machine);
        program->run();
      },
      [&](const RunError& error) {
        // Should not happen: every module catches its own errors. Report it as an error
        // that no handler takes; an error within that report ends the run quietly, its
        // line already on stderr.
        return statusOf(
            [&] { machine.errors.unrecoverable(error.code, ModuleId::Swing2, error.line); },
            [](const RunError&) { return kExitNormal; });
      });
}

// Every way out: files closed, the user's display given back, the dumps written.
int finish(Machine& machine, Frontend& frontend, const Options& options, int status) {
  const auto quietly = [&](auto&& step) {
    const int stepStatus = statusOf(step, [](const RunError&) { return kExitNormal; });
    if (stepStatus == kExitFailure) status = kExitFailure;
  };
  quietly([&] { machine.files.closeAllQuietly(); });
  quietly([&] { frontend.shutdown(machine.screen); });
  std::string error;
  if (options.dumpText && !writeTextDump(machine.screen, *options.dumpText, &error)) {
    complain("cannot write the text dump " + *options.dumpText + ": " + error);
    if (status == kExitNormal) status = kExitFailure;
  }
  if (options.dumpPng && !writePng(machine.screen, *options.dumpPng, &error)) {
    complain("cannot write the picture " + *options.dumpPng + ": " + error);
    if (status == kExitNormal) status = kExitFailure;
  }
  return status;
}

int runWithOptions(const Options& options) {
  // A bad key script is reported before anything else is started.
  KeyScript keys = keyScriptOf(options);
  std::unique_ptr<FontSet> fonts;
  try {
    fonts = std::make_unique<FontSet>(loadConsoleFonts());
  } catch (const FontError& error) {
    std::cerr << error.what() << std::endl;
    return kExitUsage;
  }
  const std::unique_ptr<Frontend> frontend = chooseFrontend(options, std::move(keys));
  if (!frontend) return failure("the front-end could not be started");

  std::unique_ptr<Machine> machine;
  try {
    machine = std::make_unique<Machine>(*fonts, *frontend);
  } catch (...) {
    // The front-end may have taken the user's terminal or opened a window: give it
    // back even now, with a blank screen.
    statusOf([&] { frontend->shutdown(Screen(*fonts)); }, [](const RunError&) { return 0; });
    throw;
  }
  if (options.modes) machine->screen.setAcceptedModes(*options.modes);
  FileScreenDumper dumper({}, nullptr, frontend.get());
  machine->dumper = &dumper;
  const int status = runSwing2(*machine);
  return finish(*machine, *frontend, options, status);
}

// Parses the command line; runs the chosen subcommand, or else the interactive program.
int dispatch(const std::vector<std::string>& arguments) {
  CommandTree tree;
  CLI::App& root = tree.root;
  const InteractiveOptions& interactive = tree.interactive;
  const std::function<int()>& action = tree.action;

  if (!parseCommandLine(root, arguments)) return kExitNormal;  // a subcommand's help
  if (action && interactive.anyGiven()) {
    throw OptionError(interactive.firstGiven() + " belongs to the interactive program, not to " +
                      root.get_subcommands().front()->get_name());
  }
  const Options options = interactive.options();
  if (options.help) {
    std::cout << usageText(root) << std::flush;
    return kExitNormal;
  }
  if (options.version) {
    std::cout << "pendula " << PENDULA_VERSION << std::endl;
    return kExitNormal;
  }
  if (action) return action();
  return runWithOptions(options);
}

}  // namespace

const std::vector<std::string>& commandLine() { return currentCommandLine; }

int runProgram(const std::vector<std::string>& arguments) {
  currentCommandLine = {"pendula"};
  currentCommandLine.insert(currentCommandLine.end(), arguments.begin(), arguments.end());
  try {
    return dispatch(arguments);
  } catch (const OptionError& error) {
    complain(error.what());
    return kExitUsage;
  } catch (const KeyScriptError& error) {
    complain(error.what());
    return kExitUsage;
  } catch (const UsageProblem& problem) {
    complain(problem.message);
    return kExitUsage;
  } catch (const FrontendRefused& refused) {
    complain(refused.what());
    return kExitUsage;
  } catch (const std::bad_alloc&) {
    complain("out of memory");
    return kExitFailure;
  } catch (const std::exception& error) {
    return failure(error.what());
  } catch (...) {
    return failure("unknown exception");
  }
}

int runProgram(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return runProgram(arguments);
}

}  // namespace pendula

// The options of `pendula explore`: a sweep's, for a map computed live in a window.
#include "app/explore_command.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/subcommand.h"
#include "lab/sweep/sweep_job.h"
#include "platform/explore/explore_window.h"

namespace pendula {

namespace {

struct ExploreCommandOptions {
  lab::SweepOptions sweep;
  std::string measure = "lyapunov";
  std::optional<std::string> size;
};

}  // namespace

void addExploreCommand(CLI::App& root, std::function<int()>& action) {
  auto options = std::make_shared<ExploreCommandOptions>();
  options->sweep.model = "ode";
  options->sweep.store = "2000";
  CLI::App* explore = root.add_subcommand(
      "explore", "a map over two values computed live in a window: zoom in, pick a point, save");
  explore->footer(
      "The map fills in pass by pass on all cores, every pixel of the map its own grid point in\n"
      "the end; a finished view is the picture `pendula sweep --plot --size WxH` makes of the\n"
      "same grid.\n"
      "Mouse: drag a rectangle to zoom into it, the wheel zooms about the cursor, a click shows\n"
      "that point's run at the right. Keys: Backspace the view before, Home the first view,\n"
      "L P R the measure (lyapunov, period, range), [ ] halve and double the transient steps,\n"
      "- + halve and double the measured steps, S saves the view as explore-N.png, .csv and\n"
      ".json (a record pendula verify accepts), Escape ends.");
  explore->set_help_flag("-h,--help", "show the options of explore");
  explore->allow_extras();
  explore
      ->add_option_function<std::string>(
          "--vary", [options](const std::string& text) { options->sweep.vary.push_back(text); },
          "NAME=FROM:TO: a varied value (twice: across, then up), NAME one of the ten value "
          "options without the dashes")
      ->type_name("NAME=FROM:TO")
      ->trigger_on_parse()
      ->required();
  for (int v = 0; v < lab::kSweepValueCount; ++v) {
    const lab::SweepValueInfo& info = lab::infoOf(static_cast<lab::SweepValue>(v));
    explore
        ->add_option(std::string("--") + info.option, options->sweep.values[v],
                     std::string("the fixed value: ") + info.accepted + " (default " +
                         lab::shortestText(info.startUp) + ")")
        ->type_name("NUMBER");
  }
  explore
      ->add_option("--measure", options->measure,
                   "the map's measure: lyapunov, period or range (default lyapunov)")
      ->type_name("lyapunov|period|range");
  explore
      ->add_option("--model", options->sweep.model,
                   "the arithmetic: program (the interactive program's floats and float clock) or "
                   "ode (the equations in double with an exact clock) (default ode)")
      ->type_name("program|ode");
  explore
      ->add_option("--ignore", options->sweep.ignore,
                   "transient steps before measuring (default 0)")
      ->type_name("N");
  explore->add_option("--store", options->sweep.store, "measured steps (default 2000)")
      ->type_name("N");
  explore
      ->add_option("--section", options->sweep.section,
                   "drive phase of the section that section and period read (default 0)")
      ->type_name("PHASE");
  explore
      ->add_option("--period-tolerance", options->sweep.periodTolerance,
                   "period: the smallest p from 1 to 32 after which every section point comes "
                   "back within this distance in each angle and velocity, or 0 (default 1e-3)")
      ->type_name("T");
  explore->add_option("--threads", options->sweep.threads, "threads to use (default: all cores)")
      ->type_name("N");
  explore
      ->add_option("--size", options->size,
                   "WIDTHxHEIGHT of the map's picture in pixels, its axes and colour bar "
                   "included (default 1100x680)")
      ->type_name("WxH");
  explore->callback([options, &action] {
    action = [options] {
      ExplorerOptions explorer;
      explorer.sweep = options->sweep;
      explorer.sweep.measures = {options->measure};
      explorer.sweep.commandLine = commandLine();
      if (options->size) {
        const std::optional<lab::PictureSize> size = lab::pictureSizeNamed(*options->size);
        if (!size) {
          std::cerr << "explore: --size " << lab::quotedText(*options->size)
                    << ": give WIDTHxHEIGHT, each from 100 to 10000\n";
          return 2;
        }
        explorer.size = *size;
      }
      if (const char* log = std::getenv("PENDULA_STATS")) explorer.eventLog = log;
      return runExplorer(explorer, std::cerr);
    };
  });
}

}  // namespace pendula

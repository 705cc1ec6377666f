// The options of `pendula basins`, handed to the lab as texts.
#include "app/basins_command.h"

#include <iostream>
#include <memory>

#include "app/subcommand.h"
#include "lab/basins/basin_job.h"
#include "services/files/standard_output.h"

namespace pendula {

// CLI11 keeps references to the fields of `options` and writes them while parsing, after this
// function has returned. The lambdas hold copies of the shared pointer, which keep those fields
// alive. `action` is captured by reference and must outlive the parse.
void addBasinsCommand(CLI::App& root, std::function<int()>& action) {
  auto options = std::make_shared<lab::BasinOptions>();
  // Set before --model is bound to the same field, so it holds whenever the option is not given.
  options->sweep.model = "ode";
  CLI::App* basins = root.add_subcommand(
      "basins", "which attractor each run of a grid reaches: a map of the basins of attraction");
  basins->footer(
      "Each point of the grid of two --vary (usually initial values: right-angle,\n"
      "right-velocity, left-angle, left-velocity) runs as a sweep's point does, then its\n"
      "last --sections section points give its period (up to 32) and the points of one\n"
      "cycle; runs whose cycles agree within --tolerance in every angle (modulo 2 pi) and\n"
      "velocity reach the same attractor. Attractors are numbered in the grid's order, so\n"
      "the files are the same for any number of threads.");
  basins->set_help_flag("-h,--help", "show the options of basins");
  // CLI11 then collects arguments it does not know instead of failing the parse on them.
  basins->allow_extras();
  // trigger_on_parse runs the function at each occurrence, so two --vary are pushed one after the
  // other in the order typed, which decides the axes: the first across, the second up. required()
  // asks for at least one and does not count to two.
  basins
      ->add_option_function<std::string>(
          "--vary", [options](const std::string& text) { options->sweep.vary.push_back(text); },
          "a varied value, twice: the map's axis across, then up")
      ->type_name("NAME=FROM:TO:COUNT")
      ->trigger_on_parse()
      ->required();
  // One option for each value a sweep knows, with its name, accepted range and default taken from
  // the lab's table. A value not typed leaves its slot empty.
  for (int v = 0; v < lab::kSweepValueCount; ++v) {
    const lab::SweepValueInfo& info = lab::infoOf(static_cast<lab::SweepValue>(v));
    basins
        ->add_option(std::string("--") + info.option, options->sweep.values[v],
                     std::string("the fixed value: ") + info.accepted + " (default " +
                         lab::shortestText(info.startUp) + ")")
        ->type_name("NUMBER");
  }
  basins
      ->add_option("--model", options->sweep.model,
                   "the arithmetic: program or ode, as for sweep (default ode)")
      ->type_name("program|ode");
  basins
      ->add_option("--ignore", options->sweep.ignore,
                   "transient steps before the section points are taken (default 0)")
      ->type_name("N");
  basins
      ->add_option("--sections", options->sections,
                   "section points measured after the transient (default 64)")
      ->type_name("M");
  basins
      ->add_option("--tolerance", options->tolerance,
                   "how close two cycles must be to be one attractor (default 1e-3)")
      ->type_name("T");
  basins->add_option("--threads", options->sweep.threads, "threads to use (default: all cores)")
      ->type_name("N");
  basins
      ->add_option("-o,--output", options->output,
                   "the map's grid and attractors: FILE.csv, or - for standard output")
      ->type_name("FILE")
      ->required();
  basins->add_option("--plot", options->plot, "the map: FILE.png, FILE.pdf or FILE.svg")
      ->type_name("FILE");
  basins->add_flag("-q,--quiet", options->sweep.quiet, "no progress line on a terminal");
  // Parsing only stores the work in `action`; nothing runs until that is called, and what it
  // returns is the status of runBasins.
  basins->callback([options, &action] {
    // With the CSV on standard output the summary goes to stderr.
    action = [options] {
      const bool csvOut = namesStandardOutput(options->output);
      return lab::runBasins(*options, std::cerr, csvOut ? std::cerr : std::cout);
    };
  });
}

}  // namespace pendula

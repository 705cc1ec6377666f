// The options of `pendula sweep`, handed to the lab's sweep as texts.
#include "app/sweep_command.h"

#include <iostream>
#include <memory>

#include "app/subcommand.h"
#include "lab/sweep/sweep_job.h"

namespace pendula {

void addSweepCommand(CLI::App& root, std::function<int()>& action) {
  auto options = std::make_shared<lab::SweepOptions>();
  // The command line's sweeps compute the physics unless told otherwise; a record
  // without a model is of the program model, which came first.
  options->model = "ode";
  CLI::App* sweep = root.add_subcommand(
      "sweep", "a grid of runs from the same initial state, each measured: CSV or HDF5, a picture");
  sweep->footer(
      "Each point of the grid is an independent run from the same initial state (--follow\n"
      "chains the points of the first --vary instead).\n"
      "Point i of --vary NAME=FROM:TO:COUNT has the value FROM + i * (TO - FROM) / (COUNT - 1),\n"
      "computed in double (and stored as a float in the program model); with two --vary the\n"
      "last varies fastest.\n"
      "The ode model's batches run on the widest kernel this CPU has (avx512, avx2 or\n"
      "scalar), all with the same bits; PENDULA_KERNEL=scalar|avx2|avx512 forces one.");
  sweep->set_help_flag("-h,--help", "show the options of sweep");
  sweep->allow_extras();  // the dispatcher names an unknown option in one line
  // --vary and --measure may be repeated: each occurrence adds its value to the list, so
  // an option holds one value at a time and is no repeat of a single option.
  sweep
      ->add_option_function<std::string>(
          "--vary", [options](const std::string& text) { options->vary.push_back(text); },
          "NAME=FROM:TO:COUNT (COUNT from 1) or NAME=V1,V2,... (the values in that order): a "
          "varied value (once or twice), NAME one of the ten value options without the dashes")
      ->type_name("NAME=FROM:TO:COUNT")
      ->trigger_on_parse()
      ->required();
  for (int v = 0; v < lab::kSweepValueCount; ++v) {
    const lab::SweepValueInfo& info = lab::infoOf(static_cast<lab::SweepValue>(v));
    sweep
        ->add_option(std::string("--") + info.option, options->values[v],
                     std::string("the fixed value: ") + info.accepted + " (default " +
                         lab::shortestText(info.startUp) + ")")
        ->type_name("NUMBER");
  }
  sweep
      ->add_option("--model", options->model,
                   "the arithmetic: program (the interactive program's floats and float clock) or "
                   "ode (the equations in double with an exact clock) (default ode)")
      ->type_name("program|ode");
  sweep->add_option("--ignore", options->ignore, "transient steps before measuring (default 0)")
      ->type_name("N");
  sweep->add_option("--store", options->store, "measured steps (default 8000)")->type_name("N");
  sweep
      ->add_option("--sections", options->sections,
                   "instead of --store: measure until M section points are found (at most "
                   "2^31 - 1 steps, or until the float time stops advancing)")
      ->type_name("M");
  sweep
      ->add_option_function<std::string>(
          "--measure", [options](const std::string& text) { options->measures.push_back(text); },
          "section, lyapunov, spectrum (ode model: all four exponents and the Kaplan-Yorke "
          "dimension), period or range; repeated or separated by commas for several")
      ->type_name("MEASURE")
      ->trigger_on_parse()
      ->required();
  sweep
      ->add_option("--section", options->section,
                   "drive phase of the section that section and period read (default 0)")
      ->type_name("PHASE");
  sweep
      ->add_option("--period-tolerance", options->periodTolerance,
                   "period: the smallest p from 1 to 32 after which every section point comes "
                   "back within this distance in each angle and velocity, or 0 (default 1e-3)")
      ->type_name("T");
  sweep
      ->add_option_function<std::string>(
          "--follow",
          [options](const std::string& text) { options->follow = text.empty() ? "up" : text; },
          "start each point of the first --vary from the final state of its neighbour on that "
          "axis: up (rising order, the default), down, or both (up, then down from up's last "
          "state, as two passes: a CSV's pass column, the HDF5 datasets' first dimension); the "
          "other axis stays independent")
      ->type_name("up|down|both")
      ->expected(0, 1)
      ->trigger_on_parse();
  sweep
      ->add_option("-o,--output", options->output,
                   "the output: FILE.csv, FILE.h5 or FILE.hdf5, or - for the CSV on standard "
                   "output. The CSV names its run in # lines before its header row; motion "
                   "columns hold 0 for oscillating and 1 for rotating")
      ->type_name("FILE")
      ->required();
  sweep
      ->add_option(
          "--plot", options->plot,
          "picture of the sweep: .png, .pdf or .svg. One --vary: with section measured the "
          "orbit diagram (the right and left angles at the section against the value, darker "
          "where points crowd), else lyapunov and period against the value, else the four "
          "exponents of spectrum and the Kaplan-Yorke dimension. Two --vary: a map over the "
          "first value (across) and the second (up) of lyapunov (blue below 0, red above, "
          "symmetric limits), else of period (a colour each, grey for none found), else of the "
          "right pendulum's motion (range), else of the largest exponent of spectrum. "
          "Overflowed points are black")
      ->type_name("FILE");
  sweep
      ->add_option("--size", options->size,
                   "WIDTHxHEIGHT of the --plot picture in pixels (points for PDF) (default "
                   "1600x1000, A5 for PDF)")
      ->type_name("WxH");
  sweep->add_option("--threads", options->threads, "threads to use (default: all cores)")
      ->type_name("N");
  sweep
      ->add_option("--checkpoint", options->checkpoint,
                   "keep finished grid points in FILE as the sweep runs; the same sweep started "
                   "again with it goes on where it stopped (the file goes once the output is "
                   "written)")
      ->type_name("FILE");
  sweep
      ->add_option("--checkpoint-every", options->checkpointEvery,
                   "seconds between two additions to the checkpoint (default 5)")
      ->type_name("S");
  sweep->add_flag("-q,--quiet", options->quiet, "no progress line on a terminal");
  sweep
      ->add_option("--record", options->record,
                   "a JSON record of the sweep: every option, the exact bits it gave and the "
                   "output's SHA-256, for pendula verify")
      ->type_name("FILE");
  sweep->callback([options, &action] {
    action = [options] {
      options->commandLine = commandLine();
      return lab::runSweepJob(*options, std::cerr);
    };
  });
}

}  // namespace pendula

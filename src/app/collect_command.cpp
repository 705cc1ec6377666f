// The options of `pendula collect`, read with the program's own number rules and the
// dialog's ranges, and the run they ask for.
#include "app/collect_command.h"

#include <array>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>

#include "app/subcommand.h"
#include "lab/base/lab_errors.h"
#include "lab/base/model_input_fields.h"
#include "lab/base/same_file.h"
#include "lab/collect/collect.h"
#include "lab/collect/collect_options.h"
#include "lab/collect/collect_run.h"
#include "lab/figure/plot_figure.h"
#include "lab/plot/plot_run.h"
#include "services/files/standard_output.h"
#include "services/runtime/number_forms.h"

namespace pendula {

namespace {

// Blanks at either end are dropped so that the number sits neatly in the help text: "  0.5 "
// becomes "0.5". A text of blanks alone becomes empty.
std::string trimmedPrinted(float value) {
  std::string text = printedForm(value);
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The run's parameters as a picture names them (its title, energies and marks).
PendulumParams plotParams(const lab::CollectSettings& settings) {
  // The program model already keeps its inputs in the form paramsOf takes. The ode model's doubles
  // are first narrowed to floats, which affects only what the picture shows, since the run uses
  // odeInputs itself.
  if (settings.labModel == lab::LabModel::Program) return lab::paramsOf(settings.model);
  lab::ModelInputs shown;
  // Each row of the table points to the same quantity in both structs, so a field added to the
  // table is copied here without further change.
  for (const lab::ModelInputField& field : lab::kModelInputFields) {
    shown.*field.member = static_cast<float>(settings.odeInputs.*field.odeMember);
  }
  return lab::paramsOf(shown);
}

// Whether an output goes to a file that can be read back: not standard output.
bool written(const std::optional<std::string>& name) { return name && !namesStandardOutput(*name); }

// What the options hold as typed, until the action reads them.
struct CollectStorage {
  // Slot i of `values` and of `modelOptions` belongs to kModelInputFields[i]. CLI11 writes into
  // these strings by reference, so the struct must stay where it is from registration until the
  // action has read it.
  std::array<std::string, lab::kModelInputFields.size()> values;
  std::array<CLI::Option*, lab::kModelInputFields.size()> modelOptions{};
  // Only `model` has its default here, because it is passed on whether typed or not. The other
  // texts count only when their option was given.
  std::string ignore, store, left, right, csv, every, section, record, plot, model = "ode";
  std::string integrator, tolerance;
  CLI::Option *integratorOption = nullptr, *toleranceOption = nullptr;
  CLI::Option* plotOption = nullptr;
  // These have no initial value: addCollectCommand must assign all of them before settings() reads
  // any.
  CLI::Option *ignoreOption, *storeOption, *leftOption, *rightOption, *noLeftOption, *noRightOption,
      *csvOption, *everyOption, *sectionOption, *recordOption;
  bool noLeft = false, noRight = false, quiet = false, referenceStep = false, force = false;

  // Turns the typed texts into the run's settings. It can throw lab::UsageError, which the action
  // turns into a message and the usage status, so it must be called inside that try.
  lab::CollectSettings settings() const {
    lab::CollectSettings s;
    lab::CollectTexts texts;
    texts.model = model;
    for (std::size_t i = 0; i < lab::kModelInputFields.size(); ++i) {
      // A value that was not typed stays unset instead of being passed as an empty text, which
      // would be read as a number.
      if (given(modelOptions[i])) texts.values[i] = values[i];
    }
    // Keeps "not given" apart from "given": nullopt for the first, the text as typed for the
    // second.
    const auto text = [](CLI::Option* option, const std::string& value) {
      return given(option) ? std::optional<std::string>(value) : std::nullopt;
    };
    texts.integrator = text(integratorOption, integrator);
    texts.tolerance = text(toleranceOption, tolerance);
    texts.ignore = text(ignoreOption, ignore);
    texts.store = text(storeOption, store);
    texts.every = text(everyOption, every);
    texts.section = text(sectionOption, section);
    texts.referenceStep = referenceStep;
    lab::readCollectTexts(texts, s);
    // The test is whether both options were given, whatever the file's name. It has to come before
    // the resets below, which would otherwise drop a file the user asked for without a word.
    if (given(leftOption) && noLeft) throw lab::UsageError("give either --left or --no-left");
    if (given(rightOption) && noRight) {
      throw lab::UsageError("give either --right or --no-right");
    }
    // Without the option, the name already in the settings stays, which is how the default files
    // come to be written.
    if (given(leftOption)) s.leftFile = left;
    if (given(rightOption)) s.rightFile = right;
    // Tells a file the user named from the default one; by the help text, only the default names
    // need --force to replace a file.
    s.leftNamed = given(leftOption);
    s.rightNamed = given(rightOption);
    s.force = force;
    // An empty name means that side is not written at all.
    if (noLeft) s.leftFile.reset();
    if (noRight) s.rightFile.reset();
    if (given(csvOption)) s.csvFile = csv;
    if (given(recordOption)) s.recordFile = record;
    s.quiet = quiet;
    return s;
  }
};

}  // namespace

// Binds every option to one CollectStorage and sets `action` when the subcommand is chosen. The
// numbers are not read during parsing: the texts are turned into settings only when the action
// runs. `action` is held by reference and must outlive the parse.
void addCollectCommand(CLI::App& root, std::function<int()>& action) {
  CLI::App* command = root.add_subcommand(
      "collect", "a data-collection run without the screen: .dat files, CSV, run record");
  command->set_help_flag("-h,--help", "show the options of collect");
  command->allow_extras();
  auto storage = std::make_shared<CollectStorage>();
  // A short name for use during registration only. The callback captures `storage` instead, which
  // keeps the object alive after this function returns.
  CollectStorage& s = *storage;
  const lab::ModelInputs defaults;
  // One option for each row of the table, its help built from the same range and default member,
  // so the help follows the table when it changes.
  for (std::size_t i = 0; i < lab::kModelInputFields.size(); ++i) {
    const lab::ModelInputField& field = lab::kModelInputFields[i];
    s.modelOptions[i] =
        command
            ->add_option(std::string("--") + field.name, s.values[i],
                         std::string("the ") + field.meaning + ": " + lab::describe(field.range) +
                             " (default " + trimmedPrinted(defaults.*field.member) + ")")
            ->type_name("NUMBER");
  }
  command
      ->add_option("--model", s.model,
                   "the arithmetic: program (the interactive program's own: floats, its float "
                   "clock) or ode (the equations in double, the time of step n exactly n times "
                   "the step; default ode)")
      ->type_name("program|ode");
  // The returned pointer is kept because the string alone cannot show whether the option was
  // typed; settings() asks the pointer. The same goes for the other pointers stored below.
  s.integratorOption =
      command
          ->add_option("--integrator", s.integrator,
                       "with --model ode: rk4 (the fixed step h), or an adaptive integrator to "
                       "check it at the same sample times: rkf78, dopri5, bulirsch-stoer "
                       "(default rk4)")
          ->type_name("rk4|rkf78|dopri5|bulirsch-stoer");
  s.toleranceOption =
      command
          ->add_option("--tolerance", s.tolerance,
                       "the adaptive integrator's absolute and relative error per step, 1e-15 "
                       "to 0.01 (default 1e-10)")
          ->type_name("T");
  s.ignoreOption =
      command
          ->add_option("--ignore", s.ignore, "transient steps before the first sample (default 0)")
          ->type_name("N");
  s.storeOption =
      command->add_option("--store", s.store, "samples to store, up to 2147483647 (default 8000)")
          ->type_name("N");
  s.leftOption = command
                     ->add_option("--left", s.left,
                                  "the left pendulum's angles, - for standard output (default "
                                  "l-pend.dat, never replaced without --force)")
                     ->type_name("FILE");
  s.rightOption = command
                      ->add_option("--right", s.right,
                                   "the right pendulum's angles, - for standard output (default "
                                   "r-pend.dat, never replaced without --force)")
                      ->type_name("FILE");
  command->add_flag("--force", s.force,
                    "let the default l-pend.dat and r-pend.dat replace the files there");
  s.noLeftOption = command->add_flag("--no-left", s.noLeft, "write no left file");
  s.noRightOption = command->add_flag("--no-right", s.noRight, "write no right file");
  s.csvOption = command
                    ->add_option("--csv", s.csv,
                                 "one row per sample: step, time, both angles and "
                                 "velocities, after comment lines naming the run; - for "
                                 "standard output")
                    ->type_name("FILE");
  s.everyOption =
      command->add_option("--every", s.every, "the CSV keeps every K-th row (default 1)")
          ->type_name("K");
  // expected(0, 1) lets --section stand alone or take one phase. Without it CLI11 would insist on
  // a value, and the plain form that the help describes would fail to parse.
  s.sectionOption = command
                        ->add_option("--section", s.section,
                                     "the CSV holds one row each time the drive phase passes "
                                     "PHASE (mod 2 pi, default 0)")
                        ->type_name("[PHASE]")
                        ->expected(0, 1);
  s.recordOption =
      command->add_option("--record", s.record, "a JSON record of the run, for pendula verify")
          ->type_name("FILE");
  // Not part of the run's settings: the action reads it itself, once to check the request and
  // again after the run to draw the picture.
  s.plotOption = command
                     ->add_option("--plot", s.plot,
                                  "then draw the run to FILE (.png, .pdf or .svg): the angles "
                                  "against time, or the section with --section")
                     ->type_name("FILE");
  command->add_flag("--quiet", s.quiet, "no progress line on stderr");
  command->add_flag("--reference-step", s.referenceStep,
                    "force the reference Runge-Kutta step (the definition of every number)");
  // The callback only stores the work. The inner lambda takes its own copy of `storage`, so the
  // typed texts are still there when `action` is called after parsing.
  command->callback([storage, &action] {
    action = [storage] {
      lab::CollectSettings settings;
      try {
        settings = storage->settings();
      } catch (const lab::UsageError& error) {
        lab::complain(error.what());
        return lab::kLabUsage;
      }
      // All that can be wrong with the picture's request is checked before the run, so that a long
      // collection is not made only to end in a usage error.
      if (given(storage->plotOption)) {
        if (!lab::formatOfFileName(storage->plot)) {
          lab::complain("--plot " + storage->plot +
                        ": the picture's name must end in .png, .pdf or .svg");
          return lab::kLabUsage;
        }
        // The section's rows go to the CSV, and the two angle files cannot stand in for it. A CSV
        // sent to standard output does not count, since it cannot be read back.
        if (settings.sectionPhase && !written(settings.csvFile)) {
          lab::complain("--plot of a section needs --csv FILE");
          return lab::kLabUsage;
        }
        // Reached, for example, with --no-left, --no-right and no --csv, or with --csv - in their
        // place. The choice of input after the run relies on this check: when neither the CSV nor
        // the right file was written, it dereferences leftFile without testing it.
        if (!written(settings.csvFile) && !written(settings.rightFile) &&
            !written(settings.leftFile)) {
          lab::complain("--plot needs a file to draw: --csv, --right or --left");
          return lab::kLabUsage;
        }
        // The picture would replace a file the run has just written.
        const std::pair<const char*, const std::optional<std::string>*> files[] = {
            {"--left", &settings.leftFile},
            {"--right", &settings.rightFile},
            {"--csv", &settings.csvFile},
            {"--record", &settings.recordFile}};
        // Outputs that are not set are skipped. The array holds pointers to the settings' own
        // names, paired with the option to blame in the message.
        for (const auto& [option, name] : files) {
          if (*name && lab::sameFile(**name, storage->plot)) {
            lab::complain(std::string(option) + " and --plot name the same file " +
                          lab::inQuotes(storage->plot));
            return lab::kLabUsage;
          }
        }
      }
      const int status = lab::runCollect(settings, commandLine());
      // A run that did not end with status 0 is not drawn, and its status is returned unchanged.
      if (status != 0 || !given(storage->plotOption)) return status;
      // The picture is drawn from what the run has just written: the CSV when there is
      // one (angles and velocities), else the right pendulum's angles, else the left's.
      const std::string input = written(settings.csvFile)     ? *settings.csvFile
                                : written(settings.rightFile) ? *settings.rightFile
                                                              : *settings.leftFile;
      // The same setting that made the CSV hold section rows picks the kind of picture, so the two
      // agree.
      const lab::PlotKind kind =
          settings.sectionPhase ? lab::PlotKind::Section : lab::PlotKind::Time;
      // The ode model's pictures say so; the program model's came first and name none.
      const std::string model = settings.labModel == lab::LabModel::Ode ? "ode" : "";
      // When a picture was asked for, the command's exit status is that of the drawing: a good run
      // whose picture fails does not report success.
      return lab::plotCollectedRun(input, kind, storage->plot, plotParams(settings), std::cerr,
                                   model);
    };
  });
}

}  // namespace pendula

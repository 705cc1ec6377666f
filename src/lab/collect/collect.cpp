// `pendula collect`: the checks, the atomic output files, the run, its record, and the
// exit status of every way it can end.
#include "lab/collect/collect.h"

#include <sys/stat.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <optional>

#include "lab/base/lab_errors.h"
#include "lab/base/progress_line.h"
#include "lab/base/same_file.h"
#include "lab/base/stop_signals.h"
#include "lab/collect/csv_run_header.h"
#include "lab/collect/ode_sample_writers.h"
#include "lab/collect/run_record.h"
#include "lab/collect/sample_writers.h"
#include "lab/measures/drive_section.h"
#include "lab/measures/ode_section.h"
#include "lab/record/standard_output_text.h"
#include "services/files/standard_output.h"

namespace pendula::lab {

namespace {

// Turns one set of collection settings into output files and an exit status. runCollect refuses
// bad settings first, then opens the outputs, lets collectInto run the model into them, and
// commits the files together only once the run has ended without a stop. collectInto picks the
// loop of the chosen model, which feeds its samples to one writer per requested output. Failures
// travel as exceptions up to runCollect, where each kind becomes one message and one status. A
// stop by signal gives 128 plus the signal's number, so SIGINT (2) gives 130.
int stoppedStatus(int signal) { return 128 + signal; }

}  // namespace

void complain(const std::string& message) { std::cerr << "Pendula: " << message << std::endl; }

void checkSettings(const CollectSettings& settings) {
  const bool ode = settings.labModel == LabModel::Ode;
  // Each model keeps its own inputs, so only the chosen model's frequency counts here.
  const double frequency = ode ? settings.odeInputs.driveFrequency : settings.model.driveFrequency;
  if (settings.sectionPhase && frequency == 0) {
    throw UsageError(
        "--section needs a driving frequency above 0: with --drive-frequency 0 the drive "
        "has no phase");
  }
  // The limit is on frequency times step size, so each model's check gets its own pair. 999 * 2 pi
  // is about 6277: with a step of 0.02 that is a drive frequency of about 313,800.
  const bool tooFast =
      ode ? odeDriveTooFastForSection(frequency, settings.odeInputs.stepSize)
          : driveTooFastForSection(settings.model.driveFrequency, settings.model.stepSize);
  if (settings.sectionPhase && tooFast) {
    throw UsageError(
        "--section needs a drive that turns at most 999 times in a step: drive frequency "
        "times step size must not pass 999 * 2 pi");
  }
  // Both options act on CSV rows alone, so without a CSV they would silently do nothing. When both
  // are given, the message names --section.
  if ((settings.sectionPhase || settings.every != 1) && !settings.csvFile) {
    throw UsageError(std::string(settings.sectionPhase ? "--section" : "--every") +
                     " shapes the rows of the CSV file and needs --csv FILE");
  }
  // Only the outputs asked for are listed, so the checks in pairs below need no case for an absent
  // one.
  std::vector<std::pair<std::string, std::string>> names;  // option, file
  if (settings.leftFile) names.emplace_back("--left", *settings.leftFile);
  if (settings.rightFile) names.emplace_back("--right", *settings.rightFile);
  if (settings.csvFile) names.emplace_back("--csv", *settings.csvFile);
  if (settings.recordFile) names.emplace_back("--record", *settings.recordFile);
  if (settings.recordFile && namesStandardOutput(*settings.recordFile)) {
    throw UsageError(
        "--record needs a file: a record names its files from where it lies, "
        "and standard output lies nowhere");
  }
  // Each name is compared with those before it, so a pair is met once: for left, right and csv
  // these are right-left, csv-left and csv-right. The check for an empty name opens each round, so
  // both names of a pair are known to be non-empty.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].second.empty()) throw UsageError(names[i].first + " needs a file name");
    for (std::size_t j = 0; j < i; ++j) {
      // Two outputs on standard output would mix their text in one stream; they get their own
      // message ahead of the file comparison.
      if (namesStandardOutput(names[i].second) && namesStandardOutput(names[j].second)) {
        throw UsageError(names[j].first + " and " + names[i].first +
                         " both go to standard output: give one of them a file name");
      }
      if (sameFile(names[i].second, names[j].second)) {
        throw UsageError(names[j].first + " and " + names[i].first + " name the same file " +
                         inQuotes(names[i].second));
      }
    }
  }
}

void checkDefaultNames(const CollectSettings& settings) {
  if (settings.force) return;
  const std::pair<const char*, const std::optional<std::string>*> defaults[] = {
      {"left", settings.leftNamed ? nullptr : &settings.leftFile},
      {"right", settings.rightNamed ? nullptr : &settings.rightFile}};
  for (const auto& [side, name] : defaults) {
    // Skips a side whose name was given (null pointer) and a side that writes no file (empty
    // optional).
    if (name == nullptr || !*name) continue;
    struct stat info {};
    // lstat looks at the name itself and does not follow a symbolic link, so a link whose target
    // is gone still counts as there. Any failure of the call lets the name pass.
    if (::lstat((*name)->c_str(), &info) != 0) continue;
    throw UsageError(inQuotes(**name) + " is there already and --" + side +
                     " does not name it: give --force to replace it, --" + side + " FILE or --no-" +
                     side);
  }
}

namespace {

// The CSV's comment lines: those a record gives, else those of the settings.
std::string csvHeaderOf(const CollectSettings& settings) {
  // The optional is tested, not its text, so a header that is set but empty is used as it is and
  // none is made in its place.
  return settings.csvHeader ? *settings.csvHeader : csvRunHeader(settings);
}

void collectProgram(const CollectSettings& settings, const RunOutputs& outputs,
                    StepCounter* counter, std::vector<std::string>* notes) {
  std::vector<std::unique_ptr<SampleObserver>> writers;
  if (outputs.left) writers.push_back(std::make_unique<DatWriter>(Pendulum::Left, *outputs.left));
  if (outputs.right) {
    writers.push_back(std::make_unique<DatWriter>(Pendulum::Right, *outputs.right));
  }
  if (outputs.csv) {
    std::optional<float> phase;
    // The settings hold the phase as a double for both models; the program model works in floats,
    // so it is narrowed here.
    if (settings.sectionPhase) phase = static_cast<float>(*settings.sectionPhase);
    writers.push_back(
        std::make_unique<CsvWriter>(*outputs.csv, settings.every, phase, csvHeaderOf(settings)));
  }
  // The loop takes plain pointers. `writers` keeps the ownership and outlives the run, while the
  // caller's own observer comes last and is not owned here.
  std::vector<SampleObserver*> observers;
  for (const auto& writer : writers) observers.push_back(writer.get());
  if (outputs.programSamples) observers.push_back(outputs.programSamples);
  ClockWatch clock(settings.model.stepSize);
  runCollection(settings.model, settings.ignore, settings.store,
                chooseStepper(settings.referenceStep), observers, counter, &clock);
  // Reached only when the run returns normally; if it throws, the caller's notes stay as they
  // were.
  if (notes != nullptr) *notes = clock.notes();
}

void collectOde(const CollectSettings& settings, const RunOutputs& outputs, StepCounter* counter) {
  std::vector<std::unique_ptr<OdeSampleObserver>> writers;
  if (outputs.left) {
    writers.push_back(std::make_unique<OdeDatWriter>(Pendulum::Left, *outputs.left));
  }
  if (outputs.right) {
    writers.push_back(std::make_unique<OdeDatWriter>(Pendulum::Right, *outputs.right));
  }
  if (outputs.csv) {
    writers.push_back(std::make_unique<OdeCsvWriter>(*outputs.csv, settings.every,
                                                     settings.sectionPhase, csvHeaderOf(settings)));
  }
  std::vector<OdeSampleObserver*> observers;
  for (const auto& writer : writers) observers.push_back(writer.get());
  if (outputs.odeSamples) observers.push_back(outputs.odeSamples);
  runOdeCollection(settings.odeInputs, settings.ignore, settings.store, observers, counter,
                   settings.integrator, settings.tolerance);
}

}  // namespace

void collectInto(const CollectSettings& settings, const RunOutputs& outputs, StepCounter* counter,
                 std::vector<std::string>* notes) {
  if (settings.labModel == LabModel::Ode) {
    collectOde(settings, outputs, counter);
  } else {
    collectProgram(settings, outputs, counter, notes);
  }
  // An exception from the run passes this loop by, so only the outputs of a complete run are
  // finished. Putting the files in place is left to the caller.
  for (TextOutput* output : {outputs.left, outputs.right, outputs.csv}) {
    if (output) output->finish();
  }
}

namespace {

// An output of the run: standard output for "-", else a file through the atomic writer.
struct RunOutput {
  std::unique_ptr<TextOutput> text;
  FileOutput* file = nullptr;  // the same output when it is a file

  explicit RunOutput(const std::string& name) {
    if (namesStandardOutput(name)) {
      text = std::make_unique<StandardOutputText>();
    } else {
      auto output = std::make_unique<FileOutput>(name);
      // The plain pointer is taken before the move and stays valid, as the move changes the owner
      // and not the object. For standard output it stays null, which later marks an output with
      // nothing to commit.
      file = output.get();
      text = std::move(output);
    }
  }
};

}  // namespace

int runCollect(const CollectSettings& given, const std::vector<std::string>& commandLine) {
  try {
    // Both checks come before any output is opened, so a usage error found here touches no file.
    checkSettings(given);
    checkDefaultNames(given);
  } catch (const UsageError& error) {
    complain(error.what());
    return kLabUsage;
  }
  CollectSettings settings = given;
  // The header is settled once in the copy, so the CSV writer and recordText are given the same
  // text.
  if (!settings.csvHeader) settings.csvHeader = csvRunHeader(settings);
  // From here a signal is a request to stop that the loop sees between two steps.
  const StopSignals signals;
  try {
    // Every name is proven before the first step; a refused one is reported at once.
    std::optional<RunOutput> left, right, csv;
    if (settings.leftFile) left.emplace(*settings.leftFile);
    if (settings.rightFile) right.emplace(*settings.rightFile);
    if (settings.csvFile) csv.emplace(*settings.csvFile);
    std::optional<FileOutput> record;
    if (settings.recordFile) record.emplace(*settings.recordFile);

    // RunOutputs only borrows; the optionals above own the outputs and live to the end of the try
    // block.
    RunOutputs outputs;
    if (left) outputs.left = left->text.get();
    if (right) outputs.right = right->text.get();
    if (csv) outputs.csv = csv->text.get();
    std::vector<std::string> notes;
    {
      // The enclosing braces end the progress line before a note is printed on the same stderr.
      // Its total covers both passes, 0 + 8000 with the default counts.
      ProgressLine progress("collect", settings.ignore + settings.store,
                            !settings.quiet && stderrIsTerminal());
      collectInto(settings, outputs, &progress, &notes);
    }
    for (const std::string& note : notes) complain("note: " + note);
    // Catches a signal that came after the loop's own last look, for example while the outputs
    // were being finished, and so before anything is committed.
    checkStop();

    // The files in a fixed order, the record last: it describes the others.
    std::vector<StagedFile*> staged;
    std::vector<RecordedOutput> recorded;
    const auto add = [&](std::optional<RunOutput>& output, const char* role) {
      if (!output) return;
      // Standard output has no file to commit, so it is not staged, yet it is still recorded
      // below.
      if (output->file != nullptr) staged.push_back(output->file);
      if (!settings.recordFile) return;
      // Standard output lies nowhere: the record keeps its hash under the name "-".
      const std::string path = output->file != nullptr
                                   ? pathForRecord(output->text->name(), *settings.recordFile)
                                   : output->text->name();
      // collectInto has finished the output by now, so the size and the hash cover its whole text.
      recorded.push_back(RecordedOutput{role, path, output->text->bytes(), output->text->sha256()});
    };
    add(left, "left");
    add(right, "right");
    add(csv, "csv");
    if (record) {
      // The record lists the outputs added above but not itself, and it is staged like them, so it
      // appears only together with the files it describes.
      record->write(recordText(settings, commandLine, recorded, notes));
      record->finish();
      staged.push_back(&*record);
    }
    // An exception thrown earlier skips this commit; the message for a stopped run relies on that.
    commitTogether(staged);
    return kLabOk;
  } catch (const UsageError& error) {
    complain(error.what());
    return kLabUsage;
  } catch (const FileError& error) {
    complain(error.what());
    return kLabIoFailure;
  } catch (const OverflowError& error) {
    complain(error.what());
    return kLabOverflow;
  } catch (const StopRequested& stop) {
    // A run is stopped by SIGINT or SIGTERM, so a signal that is not the first is the second.
    complain(std::string("stopped by ") + (stop.signal == SIGINT ? "SIGINT" : "SIGTERM") +
             "; no file was written");
    return stoppedStatus(stop.signal);
  }
}

}  // namespace pendula::lab

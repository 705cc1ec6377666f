// Verify: the recorded inputs run again into comparisons with the files on disk.
#include "lab/verify/verify.h"

#include <iostream>
#include <memory>

#include "lab/base/lab_errors.h"
#include "lab/base/progress_line.h"
#include "lab/base/stop_signals.h"
#include "lab/collect/collect.h"
#include "lab/collect/run_record.h"
#include "lab/sweep/sweep_record.h"
#include "lab/verify/record_text.h"
#include "lab/verify/sweep_verify.h"

namespace pendula::lab {

namespace {

// A line for the verdict: quoted, without the carriage return of a CR LF file, and
// saying so when only its first bytes are kept.
std::string shownLine(const KeptLine& line) {
  std::string text = line.text();
  if (line.cut()) {
    return inQuotes(text) + " (its first " + std::to_string(KeptLine::kShownBytes) + " bytes)";
  }
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return inQuotes(text);
}

}  // namespace

std::string fileVerdict(const CompareOutput& file, const std::string& recordedSha256) {
  if (file.missing()) return file.name() + ": " + file.problem();
  if (!file.identical()) {
    const std::string line = "line " + std::to_string(file.firstDifferentLine()) + " differs: ";
    const std::string expected = shownLine(file.expected());
    const std::string found = shownLine(file.found());
    if (file.runEnded())
      return file.name() + ": " + line + "the run ends before it; the file has " + found;
    if (file.fileEnded()) {
      return file.name() + ": " + line + "the run gives " + expected +
             (file.foundLine().empty() ? "; the file ends" : ", the file ends after " + found);
    }
    return file.name() + ": " + line + "the run gives " + expected + ", the file has " + found;
  }
  if (file.sha256() != recordedSha256) {
    return file.name() + ": identical to the run, but not to the SHA-256 in the record";
  }
  return file.name() + ": identical";
}

int runVerify(const std::string& recordFile, bool quiet) {
  std::string text;
  try {
    text = readRecordText(recordFile);
  } catch (const FileError& error) {
    // A record that cannot be read is no usable record: 2, as for bad usage, where 1
    // would say that a file differs.
    complain(error.what());
    return kLabUsage;
  } catch (const UsageError& error) {
    complain(error.what());
    return kLabUsage;
  }
  if (isSweepRecord(text)) return runSweepVerify(recordFile, text, quiet);
  RunRecord record;
  try {
    record = parseRecord(text);
    checkSettings(record.settings);
  } catch (const UsageError& error) {
    complain(inQuotes(recordFile) + ": " + error.what());
    return kLabUsage;
  }

  const StopSignals signals;
  std::vector<std::unique_ptr<CompareOutput>> files;
  RunOutputs outputs;
  for (const RecordedOutput& recorded : record.outputs) {
    files.push_back(
        std::make_unique<CompareOutput>(recorded.path, pathFromRecord(recorded.path, recordFile)));
    TextOutput*& slot = recorded.role == "left"    ? outputs.left
                        : recorded.role == "right" ? outputs.right
                                                   : outputs.csv;
    slot = files.back().get();
  }
  try {
    ProgressLine progress("verify", record.settings.ignore + record.settings.store,
                          !quiet && stderrIsTerminal());
    collectInto(record.settings, outputs, &progress);
  } catch (const OverflowError& error) {
    complain(error.what());
    return kLabOverflow;
  } catch (const FileError& error) {
    // A recorded file that fails while it is read.
    complain(error.what());
    return kLabIoFailure;
  } catch (const StopRequested& stop) {
    complain("stopped by a signal before every file was compared");
    return 128 + stop.signal;
  }
  bool allIdentical = true;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string line = fileVerdict(*files[i], record.outputs[i].sha256);
    allIdentical = allIdentical && line == files[i]->name() + ": identical";
    std::cout << line << '\n';
  }
  std::cout << std::flush;
  return allIdentical ? kLabOk : kLabIoFailure;
}

}  // namespace pendula::lab

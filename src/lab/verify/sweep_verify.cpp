// Verify of a sweep: the record's texts read again, the sweep run again into a private
// directory, and each recorded file compared with the run's. Under mpirun the ranks share
// the run: rank 0 makes the directory and tells the others its name, every rank runs its
// part of the sweep (rank 0 alone writes the files), rank 0 compares and reports, and
// every rank ends with rank 0's status.
#include "lab/verify/sweep_verify.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "lab/base/lab_errors.h"
#include "lab/base/stop_signals.h"
#include "lab/collect/collect.h"
#include "lab/sweep/run/sweep_processes.h"
#include "lab/sweep/sweep_record.h"
#include "lab/verify/output_compare.h"
#include "lab/verify/private_directory.h"

namespace pendula::lab {

namespace {

namespace fs = std::filesystem;

// A recorded file, and where the verify's run wrote its own.
struct ComparedFile {
  RecordedOutput recorded;
  std::string run;
};

// The recorded sweep as the verify runs it: every file into `directory`, on every core
// (the bytes are the same for any number of threads and any size of block, and the
// runner's own blocks keep its memory bounded), without the sweep's own record or
// checkpoint.
SweepOptions rerunOptions(const SweepRecord& record, const fs::path& directory, bool quiet,
                          std::vector<ComparedFile>& files) {
  SweepOptions options = record.options;
  options.record.reset();
  options.threads.reset();
  options.blockPoints = 0;
  options.checkpoint.reset();
  options.quiet = quiet;
  for (const SweepFileOption& option : sweepFileOptions()) {
    std::string* name = option.name(options);
    if (name == nullptr) continue;
    for (const RecordedOutput& recorded : record.outputs) {
      if (recorded.role != option.role) continue;
      *name = (directory / (recorded.role + "-" + fs::path(*name).filename().string())).string();
      files.push_back({recorded, *name});
    }
  }
  return options;
}

// Rank 0 after the run: one line per input that differs and per file, and the status.
int report(std::vector<std::string> verdicts, const std::vector<ComparedFile>& files,
           const std::string& recordFile) {
  bool agrees = verdicts.empty();
  for (const ComparedFile& file : files) {
    checkStop();
    const OutputVerdict verdict =
        compareWithRun(file.recorded, pathFromRecord(file.recorded.path, recordFile), file.run);
    agrees = agrees && verdict.agrees;
    verdicts.push_back(verdict.line);
  }
  for (const std::string& line : verdicts) std::cout << line << '\n';
  std::cout << std::flush;
  return agrees ? kLabOk : kLabIoFailure;
}

}  // namespace

int runSweepVerify(const std::string& recordFile, const std::string& recordText, bool quiet) {
  SweepRecord record;
  SweepSettings settings;
  try {
    record = parseSweepRecord(recordText);
    settings = sweepSettingsFrom(record.options);
  } catch (const UsageError& error) {
    complain(inQuotes(recordFile) + ": " + error.what());
    return kLabUsage;
  } catch (const SweepUsageError& error) {
    complain(inQuotes(recordFile) + ": the run record is not usable: " + error.what());
    return kLabUsage;
  }

  const std::unique_ptr<SweepProcesses> processes = joinSweepProcesses();
  const bool first = processes->rank() == 0;
  // From here a signal stops the verify; the private directory goes in every case.
  const StopSignals signals;
  std::unique_ptr<PrivateDirectory> directory;
  std::string problem;
  if (first) {
    try {
      directory = std::make_unique<PrivateDirectory>();
    } catch (const FileError& error) {
      problem = error.what();
    }
  }
  // Every rank runs the sweep under the same names, whose files rank 0 alone writes.
  const std::string shared = processes->broadcastText(directory ? directory->path().string() : "");
  if (shared.empty()) {
    if (first) complain(problem);
    return kLabIoFailure;
  }
  std::vector<ComparedFile> files;
  const SweepOptions options = rerunOptions(record, shared, quiet, files);
  std::ostringstream errors;
  int status = runSweepJob(options, errors, *processes);
  if (first) {
    try {
      if (status > 128) throw StopRequested{status - 128};
      if (status != kLabOk) {
        std::cerr << errors.str() << std::flush;
      } else {
        status = report(inputDifferences(record, settings), files, recordFile);
      }
    } catch (const FileError& error) {
      complain(error.what());
      status = kLabIoFailure;
    } catch (const StopRequested& stop) {
      complain("stopped by a signal before every file was compared");
      status = 128 + stop.signal;
    }
  }
  return processes->broadcast(status);
}

}  // namespace pendula::lab

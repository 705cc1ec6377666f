// The run record of a sweep (JSON): the program and its build, the command line, every
// option of the sweep as its text, what those texts gave (the grid rule, each axis's
// from, to and count, every fixed value's printed form and float bits, the counts and the
// measures' options) and the size and SHA-256 of every output file; and its reading back.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lab/record/recorded_output.h"
#include "lab/record/value_bits.h"
#include "lab/sweep/sweep_job.h"
#include "services/files/atomic_output.h"

namespace pendula::lab {

// A file option of the sweep: its role in the record ("output" for -o, named after the
// long option) and the name it holds, null when the option is not given.
struct SweepFileOption {
  const char* role;
  std::string* (*name)(SweepOptions& options);
};

// The files a sweep writes.
const std::vector<SweepFileOption>& sweepFileOptions();

// The record's text. `outputs` are the files as they lie, named relative to the record;
// `notes` what the run noted of the program model's float clock.
std::string sweepRecordText(const SweepOptions& options, const SweepSettings& settings,
                            const std::vector<RecordedOutput>& outputs,
                            const std::vector<std::string>& notes = {});

// Whether `text` is a sweep's record (its "kind" is "sweep"); a collection's record has no
// kind, or the kind "collect".
bool isSweepRecord(const std::string& text);

struct SweepRecord {
  SweepOptions options;        // as the sweep was given them; file names as recorded
  std::string recordedInputs;  // the record's "inputs", as JSON text
  std::vector<RecordedOutput> outputs;
};

// A sweep record read back; throws UsageError naming what is missing or malformed.
SweepRecord parseSweepRecord(const std::string& text);

// One line for each recorded input that differs from what `settings` (read now from the
// recorded options) give: the record's value and today's.
std::vector<std::string> inputDifferences(const SweepRecord& record, const SweepSettings& settings);

// `--record FILE` of a sweep: the name proven before the run, the record written once the
// outputs are finished, and renamed into place with them.
class SweepRecordFile {
 public:
  // Proves the name: an empty name, an output that is not a regular file (its bytes
  // cannot be read back) and a name the atomic writer refuses throw SweepUsageError; a
  // name that is one of the other files is refused before, with them (runSweepJob).
  // Nothing is left under the name until commit().
  SweepRecordFile(const SweepOptions& options, const SweepSettings& settings);

  // Reads the finished outputs for their size and SHA-256, each from where `finished`
  // says its bytes are now (by the name the options give it; a name missing there is
  // read under that name), then writes the record with `notes` to its temporary file,
  // synced. Throws SweepFileError naming the file.
  void finish(const std::vector<std::string>& notes,
              const std::map<std::string, std::string>& finished);
  // Renames the finished record into place; throws SweepFileError.
  void commit();

 private:
  SweepOptions options_;
  SweepSettings settings_;
  std::string path_;
  AtomicOutput file_;
};

// The record file `options` ask for, or null without --record.
std::unique_ptr<SweepRecordFile> openSweepRecord(const SweepOptions& options,
                                                 const SweepSettings& settings);

}  // namespace pendula::lab

// The run record of a batch collection (JSON): the program and its build, the command
// line, every input as its printed form and its exact float bits, the counts, the
// arithmetic used, and the SHA-256 of every output file; and its reading back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lab/collect/collect_settings.h"
#include "lab/record/recorded_output.h"
#include "lab/record/value_bits.h"

namespace pendula::lab {

struct RunRecord {
  CollectSettings settings;
  std::vector<RecordedOutput> outputs;
};

// The record's text; `notes` are what the run noted of its clock.
std::string recordText(const CollectSettings& settings, const std::vector<std::string>& commandLine,
                       const std::vector<RecordedOutput>& outputs,
                       const std::vector<std::string>& notes = {});

// A record read back; throws UsageError naming what is missing or malformed.
RunRecord parseRecord(const std::string& text);

}  // namespace pendula::lab

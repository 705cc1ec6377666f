// The run record of a batch collection (JSON): the program and its build, the command
// line, every input as its printed form and its exact float bits, the counts, the
// arithmetic used, and the SHA-256 of every output file; and its reading back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lab/collect_settings.h"

namespace pendula::lab {

// One output file: its role ("left", "right", "csv"), its name relative to the record's
// directory (absolute when it lies elsewhere), its size and hash.
struct RecordedOutput {
  std::string role;
  std::string path;
  std::uint64_t bytes = 0;
  std::string sha256;
};

struct RunRecord {
  CollectSettings settings;
  std::vector<RecordedOutput> outputs;
};

// The record's text.
std::string recordText(const CollectSettings& settings, const std::vector<std::string>& commandLine,
                       const std::vector<RecordedOutput>& outputs);

// A record read back; throws UsageError naming what is missing or malformed.
RunRecord parseRecord(const std::string& text);

// The name of `output` as a record in `recordFile` keeps it.
std::string pathForRecord(const std::string& output, const std::string& recordFile);

// Where a recorded name lies for a record read from `recordFile`.
std::string pathFromRecord(const std::string& recorded, const std::string& recordFile);

// The bits of a float in hexadecimal, "0x3c23d70a", and back.
std::string floatBits(float value);
// The bits of a double in hexadecimal, "0x3f847ae147ae147b".
std::string doubleBits(double value);
float floatFromBits(const std::string& text);

}  // namespace pendula::lab

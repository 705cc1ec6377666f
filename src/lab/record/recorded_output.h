// An output file as a run record names it, and where a recorded name lies.
#pragma once

#include <cstdint>
#include <string>

namespace pendula::lab {

// One output file: its role ("left", "right", "csv"), its name relative to the record's
// directory (absolute when it lies elsewhere), its size and hash.
struct RecordedOutput {
  std::string role;
  std::string path;
  std::uint64_t bytes = 0;
  std::string sha256;
};

// The name of `output` as a record in `recordFile` keeps it.
std::string pathForRecord(const std::string& output, const std::string& recordFile);

// Where a recorded name lies for a record read from `recordFile`.
std::string pathFromRecord(const std::string& recorded, const std::string& recordFile);

}  // namespace pendula::lab

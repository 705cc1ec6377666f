// `pendula verify RECORD`: runs a recorded collection or sweep again and compares each recorded
// output file with what the run gives, line by line, without writing anything.
#pragma once

#include <string>

#include "lab/record/text_output.h"

namespace pendula::lab {

// Prints one line per file on stdout ("NAME: identical" or the first line that
// differs) and returns 0 when every file agrees, 1 otherwise (2 for a record that
// cannot be read or used, or lies beyond the bounds of readRecordText).
// A sweep's record is run again by runSweepVerify.
int runVerify(const std::string& recordFile, bool quiet);

// The verdict line on one compared file: "NAME: identical", "NAME: missing" (or another
// reason why there is no regular file to read), the first line that differs (shown by
// its first bytes), or a file identical to the run but not to `recordedSha256`.
std::string fileVerdict(const CompareOutput& file, const std::string& recordedSha256);

}  // namespace pendula::lab

// One recorded output of a sweep compared with the file the verify's run wrote: text
// files line by line, a PDF but for its creation date, other files byte for byte.
#pragma once

#include <string>

#include "lab/record/recorded_output.h"

namespace pendula::lab {

struct OutputVerdict {
  std::string line;  // "NAME: identical", "NAME: missing", where it differs, ...
  bool agrees = false;
};

// `recorded` lies at `file`; the run wrote its own at `run`. A file that is no regular
// file is not read ("not a regular file"). A PDF must have the recorded size and, but
// for the creation date cairo stamps into it, the run's bytes, and then the recorded
// SHA-256. Throws FileError when the run's file cannot be read.
OutputVerdict compareWithRun(const RecordedOutput& recorded, const std::string& file,
                             const std::string& run);

}  // namespace pendula::lab

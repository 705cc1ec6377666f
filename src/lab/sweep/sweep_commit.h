// The end of a sweep on rank 0: every file completed in its temporary file first, then
// all renamed into place together, so that a stop asked for at any moment before the
// renames leaves nothing new.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lab/sweep/files/sweep_output.h"
#include "lab/sweep/files/sweep_picture.h"
#include "lab/sweep/sweep_record.h"

namespace pendula::lab {

// The picture or the record could not be written; the output is in place without them.
struct SweepOutputKept : SweepFileError {
  using SweepFileError::SweepFileError;
};

// The files of a finished sweep; `picture` and `record` are null when not asked for.
struct SweepFiles {
  SweepWriter& output;
  const std::string& outputPath;
  std::unique_ptr<SweepPicture> picture;
  const std::string* picturePath = nullptr;
  SweepRecordFile* record = nullptr;
};

// Finishes the output with `summary`, renders the picture (freeing its points) and
// writes the record with `notes` over the finished bytes, each in its temporary file.
// Then, unless SIGINT or SIGTERM came meanwhile (StopRequested, nothing renamed), renames
// them into place. When the output itself fails, SweepFileError comes before any rename;
// when the picture or the record fails, the output (and a finished picture) is renamed
// all the same and SweepOutputKept follows, the record left out.
void commitSweepFiles(SweepFiles files, const SweepSummary& summary,
                      const std::vector<std::string>& notes);

}  // namespace pendula::lab

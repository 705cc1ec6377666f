// Putting a run's complete files in place all together: every file is checked first and
// none is replaced when one cannot be; a failure between two renames says exactly which
// names hold the new run and which still hold what they held before.
#pragma once

#include <string>
#include <vector>

namespace pendula::lab {

// A file of a run that is complete but not yet under its name.
class StagedFile {
 public:
  virtual ~StagedFile() = default;
  // The name given on the command line.
  virtual const std::string& name() const = 0;
  // Whether the bytes went straight to the target (a device, a FIFO, standard output),
  // so that there is nothing left to replace.
  virtual bool writtenInPlace() const = 0;
  // 0 when putting the file in place can succeed as far as can be seen now, else the
  // errno it would fail with.
  virtual int checkBeforeCommit() const = 0;
  // Puts the file under its name; throws FileError.
  virtual void commit() = 0;
  // Gives the file up, leaving what the name held.
  virtual void abandon() = 0;
};

// Checks every file, then commits them in the order given. Throws FileError, one line:
// the failure, then "no file was replaced" or the names that hold the new run and those
// that are as they were. Every file not committed is abandoned.
void commitTogether(const std::vector<StagedFile*>& files);

}  // namespace pendula::lab

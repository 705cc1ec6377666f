// Numbered files over the host's files. Host failures become run-time errors; an
// output file becomes final only when it is closed complete, so a failure never
// leaves a cut file nor loses the file that was there before.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "services/runtime/print_target.h"

namespace pendula {

enum class FileMode { Input, Output };

class FileTable {
 public:
  FileTable();
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // Opens `name` as file `number` (1 ... 255, else 52). Input: 53 when missing, 76 when
  // its directory is missing, 75 for a directory or refused access. Output: the name is
  // proved at once (76 for a missing directory, 75 when refused or a directory or
  // read-only), but an existing file keeps its contents until the new ones are closed
  // complete; a device or FIFO is written directly. 55 when the number is in use, 64 for
  // an empty or bad name, 67 when too many are open.
  void openFile(const std::string& name, int number, FileMode mode);

  // Writes `text` to output file `number`, then what `after` says: a line end is CR LF,
  // a zone step pads with blanks to the next print zone; there is no line width.
  // 52 when the number is not open, 54 for an input file, 61 disk full or the file-size
  // limit, 57 device fault or a pipe without reader. A failed file is given up at once
  // (the old file stays) and takes no more output. A write that waits on a FIFO ends the
  // program (ProgramEnd) when the end is requested from outside (`endRequested`).
  void printItem(int number, std::string_view text, After after = After::Nothing);
  void printItem(int number, float value, After after = After::Nothing);

  // Reads the next item of input file `number` into a 32-bit float: blanks and line ends
  // before it are skipped; it ends at a comma, a blank or a line end. 62 past the end.
  float readNumber(int number);

  // Writes pending output and closes every file, making each output file final; the
  // first failure raises its error (61, 57) after all files are closed, and a file that
  // failed is not made final.
  void closeAllFiles();

  // Closes every file without raising and without making unfinished output final: the
  // files under the names stay as they were (the program's end after an error).
  void closeAllQuietly();

  bool isOpen(int number) const { return files_.count(number) != 0; }
  int openCount() const { return static_cast<int>(files_.size()); }

 private:
  struct OpenFile;
  OpenFile& require(int number, FileMode mode);
  // Writes the pending output of `file`; returns 0, the error code of the failure, or
  // kEndRequested.
  static int flush(OpenFile& file);
  // Writes pending output and makes `file` final; returns 0, the first error code, or
  // kEndRequested.
  static int finish(OpenFile& file);
  static constexpr int kEndRequested = -1;
  // Raises the error code `error` (nothing for 0); ends the program for kEndRequested.
  static void raiseFailure(int error);
  std::map<int, std::unique_ptr<OpenFile>> files_;
};

}  // namespace pendula

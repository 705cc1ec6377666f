// The analysis panel's debug dump: its section points in the CSV that collect --section 0
// writes, so that the two can be compared byte for byte. The rows are written as the
// points arrive, through a small buffer, so a long run costs no memory. A file holds the
// last run's points (a restart starts it again; the old file stays until the end);
// standard output ("-") streams every run's points, each run after its own header.
#pragma once

#include <string>
#include <vector>

#include "lab/measures/drive_section.h"
#include "services/files/atomic_output.h"

namespace pendula {

class PanelDump {
 public:
  // The name that means standard output.
  static constexpr const char* kStandardOutput = "-";
  // The buffer is written out once it holds this many bytes.
  static constexpr std::size_t kBufferBytes = 64 * 1024;

  // A dump to `path` ("-" for standard output); an empty path dumps nothing.
  explicit PanelDump(std::string path);

  bool wanted() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  // A new run: the file starts again with the header alone.
  void restarted();
  // The crossings of one step, in the order of time.
  void add(const std::vector<lab::SectionCrossing>& points);
  // Writes out what the buffer holds, so that a reader of standard output sees the
  // points of the frames shown so far.
  void flush();
  // Completes the dump: the file renamed into place, standard output flushed. On a
  // failure (now or earlier) returns false with the reason in `error`; an old file is
  // then left untouched.
  bool finish(std::string* error);
  // Bytes held in memory: the buffer, which stays below about kBufferBytes.
  std::size_t bufferedBytes() const { return buffer_.capacity(); }

 private:
  void start();
  void write(const std::string& bytes);

  std::string path_;
  AtomicOutput file_;
  std::string buffer_;
  bool rowsSinceHeader_ = false;
  int failure_ = 0;  // the errno of the first failure
  bool finished_ = false;
};

// Finishes `dump` when one is wanted; a failure is one line on stderr.
void finishPanelDump(PanelDump& dump);

}  // namespace pendula

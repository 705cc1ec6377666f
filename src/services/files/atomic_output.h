// Writing a file so that its name shows either the old contents or the complete new
// ones, never a cut file: every file the program writes goes through this one writer.
#pragma once

#include <string>
#include <string_view>

namespace pendula {

// One output file. A regular file or an absent name is written to a temporary file in
// the target's directory and renamed over the name by commit(); until then an existing
// file stays exactly as it was, and a failure or the destructor removes the temporary
// file. A name that is a symbolic link replaces the file the link points to. A target
// that exists and is not a regular file (a device, a FIFO, a socket) is written directly,
// since renaming over it would replace the device node itself.
//
// The temporary file is `.NAME.<8 letters or digits>.tmp` beside the target, write-locked
// (an open file description lock) from its creation to its rename. Opening a target first
// removes the temporary files of that target that no writer locks any more: those of a
// writer that was killed.
//
// Failures come back as errno values (0 for success), so each caller can map them onto
// its own errors: run-time error codes, or one line naming the file.
class AtomicOutput {
 public:
  AtomicOutput() = default;
  ~AtomicOutput();
  AtomicOutput(AtomicOutput&& other) noexcept;
  AtomicOutput& operator=(AtomicOutput&& other) noexcept;
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  // Prepares `path` for writing. Proves the name as an open for writing would: a missing
  // directory (ENOENT), a directory (EISDIR), an existing file that may not be written
  // (EACCES) and a directory where no file can be created are refused. A direct target
  // is opened with O_NONBLOCK, so a FIFO without a reader fails at once (ENXIO) instead
  // of hanging; the descriptor stays non-blocking and writers poll it. Returns 0 or the
  // errno of the failure, leaving the object closed.
  int open(const std::string& path);

  // Writes all of `bytes`; returns 0 or the errno of the failure. A descriptor that
  // would block (a full FIFO) is waited on with poll. EINTR is retried unless
  // `interrupted` (when given) says the program is asked to end, then EINTR is returned.
  int write(std::string_view bytes, bool (*interrupted)() = nullptr);

  // Makes what was written durable in the temporary file without renaming it, so that a
  // run can finish all of its files first and rename them together at the end (a direct
  // target is left as it is). Returns 0 or the errno of the failure.
  int sync();

  // Makes the file final: synced (unless sync() came after the last write), renamed over
  // the name and closed (a direct target is only closed). Returns 0 or the errno of the
  // failure; on failure the temporary file is removed and the old file under the name is
  // left as it was.
  int commit();

  // Gives up: closes and removes the temporary file (a direct target is just closed).
  void abandon();

  bool isOpen() const { return fd_ >= 0; }
  bool isDirect() const { return direct_; }
  int fd() const { return fd_; }
  // The name the file will have: the target of a symbolic link, else the name given.
  const std::string& finalPath() const { return finalPath_; }
  // The temporary file, empty for a direct target.
  const std::string& temporaryPath() const { return temporaryPath_; }

 private:
  int fd_ = -1;
  bool direct_ = false;
  bool synced_ = false;  // nothing written since the last sync()
  std::string finalPath_;
  std::string temporaryPath_;
};

// Writes `contents` to `path` through an AtomicOutput; returns 0 or the errno.
int writeFileAtomically(const std::string& path, std::string_view contents);

}  // namespace pendula

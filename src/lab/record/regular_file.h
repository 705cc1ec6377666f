// A file that verify reads back: only a regular file is read, so that a device that
// never ends (/dev/zero) cannot fill the memory and a FIFO cannot hold the verify up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pendula::lab {

class RegularFile {
 public:
  enum class State { Open, Missing, NotRegular, Unreadable };

  // Opens `path` without waiting for a writer (a FIFO would block an ordinary open) and
  // keeps it open only when it is a regular file.
  explicit RegularFile(const std::string& path);
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  State state() const { return state_; }
  bool open() const { return state_ == State::Open; }
  // The errno of a failed open (Missing, Unreadable).
  int error() const { return error_; }
  // The size when it was opened.
  std::uint64_t size() const { return size_; }

  // Up to `count` bytes into `into`; 0 at the end. Throws FileError naming `path`.
  std::size_t read(char* into, std::size_t count);

  // "missing", "not a regular file" or "cannot be read: " and the reason, for a verdict.
  std::string problem() const;

 private:
  std::string path_;
  int fd_ = -1;
  State state_ = State::Missing;
  int error_ = 0;
  std::uint64_t size_ = 0;
};

}  // namespace pendula::lab

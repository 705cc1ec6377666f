// Regular files opened for reading back, without blocking on a FIFO.
#include "lab/record/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lab/base/lab_errors.h"

namespace pendula::lab {

RegularFile::RegularFile(const std::string& path) : path_(path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error_ = errno;
    state_ = error_ == ENOENT || error_ == ENOTDIR ? State::Missing : State::Unreadable;
    return;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error_ = errno;
    state_ = State::Unreadable;
    ::close(fd);
    return;
  }
  if (!S_ISREG(info.st_mode)) {
    state_ = State::NotRegular;
    ::close(fd);
    return;
  }
  // Reads of a regular file never wait; blocking reads are the ordinary ones all the same.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(info.st_size);
  state_ = State::Open;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t RegularFile::read(char* into, std::size_t count) {
  if (fd_ < 0) return 0;
  for (;;) {
    const ssize_t got = ::read(fd_, into, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw FileError(fileProblem(path_, "read", errno));
  }
}

std::string RegularFile::problem() const {
  switch (state_) {
    case State::Open:
      return "";
    case State::Missing:
      return "missing";
    case State::NotRegular:
      return "not a regular file";
    case State::Unreadable:
      break;
  }
  return std::string("cannot be read: ") + std::strerror(error_);
}

}  // namespace pendula::lab

// Reads a key file: only a regular file, never more than the bound, whatever it claims.
#include "platform/headless/key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pendula {

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
  throw KeyFileError("cannot read the key file \"" + path + "\": " + why);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

KeyScript readKeyFile(const std::string& path) {
  // Without blocking: a FIFO must not hang the open before it is found not to be a file.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) refuse(path, std::strerror(errno));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) refuse(path, std::strerror(errno));
  if (S_ISDIR(info.st_mode)) refuse(path, "it is a directory");
  if (!S_ISREG(info.st_mode)) refuse(path, "it is not a regular file");
  const auto tooLarge = [&] {
    refuse(path, "it is larger than " + std::to_string(kMaxKeyFileBytes / (1024 * 1024)) + " MiB");
  };
  if (static_cast<unsigned long long>(info.st_size) > kMaxKeyFileBytes) tooLarge();

  // The file may grow while it is read: one byte past the bound is enough to tell.
  std::string contents;
  contents.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == contents.size()) {
      if (contents.size() > kMaxKeyFileBytes) tooLarge();
      contents.resize(std::min(contents.size() * 2, kMaxKeyFileBytes + 1));
    }
    const ssize_t n = ::read(file.get(), contents.data() + got, contents.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      refuse(path, std::strerror(errno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > kMaxKeyFileBytes) tooLarge();
  contents.resize(got);
  return parseKeyFile(contents);
}

}  // namespace pendula

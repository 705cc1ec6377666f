// The atomic writer: a temporary file beside the target, renamed over it when complete.
#include "services/files/atomic_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>

namespace pendula {

namespace {

constexpr int kMaxLinkDepth = 40;  // as the kernel's own limit for symbolic links
constexpr int kNameAttempts = 100;
constexpr int kPollSliceMs = 100;  // how often a blocked write looks at `interrupted`

std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links (also dangling ones) to the name that will really be written.
// Returns 0 or an errno.
int resolveLinks(const std::string& path, std::string& resolved) {
  resolved = path;
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    struct stat info {};
    if (::lstat(resolved.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(resolved.c_str(), target, sizeof target - 1);
    if (length < 0) return errno;
    target[length] = '\0';
    if (target[0] == '/') {
      resolved = target;
    } else {
      resolved = directoryOf(resolved) + "/" + target;
    }
  }
  return ELOOP;
}

// A name for the temporary file that no other writer of this process or another picks.
std::string temporaryNameFor(const std::string& finalPath, int attempt) {
  static std::atomic<unsigned long> counter{0};
  const unsigned long mixed =
      static_cast<unsigned long>(::getpid()) * 2654435761UL ^
      static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (counter.fetch_add(1) << 20) ^ static_cast<unsigned long>(attempt);
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string tag;
  unsigned long rest = mixed;
  for (int i = 0; i < 8; ++i) {
    tag += digits[rest % 36];
    rest /= 36;
  }
  std::string base = baseNameOf(finalPath);
  // Leaves room for the dot, the tag and the suffix within a file name's 255 bytes.
  if (base.size() > 230) base.resize(230);
  return directoryOf(finalPath) + "/." + base + "." + tag + ".tmp";
}

int closeChecked(int fd) {
  // The descriptor is gone after close even when it reports EINTR.
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

}  // namespace

AtomicOutput::~AtomicOutput() { abandon(); }

AtomicOutput::AtomicOutput(AtomicOutput&& other) noexcept { *this = std::move(other); }

AtomicOutput& AtomicOutput::operator=(AtomicOutput&& other) noexcept {
  if (this != &other) {
    abandon();
    fd_ = other.fd_;
    direct_ = other.direct_;
    finalPath_ = std::move(other.finalPath_);
    temporaryPath_ = std::move(other.temporaryPath_);
    other.fd_ = -1;
    other.direct_ = false;
    other.temporaryPath_.clear();
  }
  return *this;
}

int AtomicOutput::open(const std::string& path) {
  abandon();
  if (path.empty() || path.find('\0') != std::string::npos) return ENOENT;
  std::string resolved;
  if (const int error = resolveLinks(path, resolved); error != 0) return error;

  struct stat info {};
  const bool exists = ::stat(resolved.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return errno;
  if (exists && S_ISDIR(info.st_mode)) return EISDIR;
  if (exists && !S_ISREG(info.st_mode)) {
    const int fd = ::open(resolved.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno;
    fd_ = fd;
    direct_ = true;
    finalPath_ = resolved;
    return 0;
  }
  if (exists && ::access(resolved.c_str(), W_OK) != 0) return errno;

  // A replaced file keeps its permission bits; a new one gets 0666 less the umask.
  const mode_t mode = exists ? (info.st_mode & 07777) : 0666;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string temporary = temporaryNameFor(resolved, attempt);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    if (exists) (void)::fchmod(fd, mode);
    fd_ = fd;
    direct_ = false;
    finalPath_ = resolved;
    temporaryPath_ = std::move(temporary);
    return 0;
  }
  return EEXIST;
}

int AtomicOutput::write(std::string_view bytes, bool (*interrupted)()) {
  if (fd_ < 0) return EBADF;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        if (interrupted != nullptr && interrupted()) return EINTR;
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd waiting{fd_, POLLOUT, 0};
        const int ready = ::poll(&waiting, 1, kPollSliceMs);
        if (interrupted != nullptr && interrupted()) return EINTR;
        if (ready < 0 && errno != EINTR) return errno;
        continue;
      }
      return errno;
    }
    if (written == 0) return EIO;  // no progress: never loop on it
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int AtomicOutput::commit() {
  if (fd_ < 0) return EBADF;
  const int fd = fd_;
  fd_ = -1;
  if (direct_) {
    direct_ = false;
    return closeChecked(fd);
  }
  int error = ::fsync(fd) == 0 ? 0 : errno;
  const int closeError = closeChecked(fd);
  if (error == 0) error = closeError;
  if (error == 0 && ::rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
    return error;
  }
  temporaryPath_.clear();
  // The rename itself is made durable by syncing the directory; a failure here loses
  // nothing that the name does not already show.
  const int directory = ::open(directoryOf(finalPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    (void)::fsync(directory);
    ::close(directory);
  }
  return 0;
}

void AtomicOutput::abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporaryPath_.empty()) {
    ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
  }
  direct_ = false;
}

int writeFileAtomically(const std::string& path, std::string_view contents) {
  AtomicOutput output;
  if (const int error = output.open(path); error != 0) return error;
  if (const int error = output.write(contents); error != 0) return error;
  return output.commit();
}

}  // namespace pendula

// The atomic writer: a temporary file beside the target, renamed over it when complete.
#include "services/files/atomic_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>

#include "services/files/descriptor_write.h"

namespace pendula {

namespace {

constexpr int kMaxLinkDepth = 40;  // as the kernel's own limit for symbolic links
constexpr int kNameAttempts = 100;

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

constexpr std::size_t kTagLength = 8;
constexpr std::size_t kLongestBase = 230;  // room for the dot, the tag and the suffix

// The start of the temporary names of `finalPath`: its directory, a dot and its name cut
// to kLongestBase bytes, then a dot. A temporary file adds the tag and ".tmp".
std::string temporaryPrefixOf(const std::string& finalPath) {
  std::string base = baseNameOf(finalPath);
  if (base.size() > kLongestBase) base.resize(kLongestBase);
  return "." + base + ".";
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
  for (std::size_t i = 0; i < kTagLength; ++i) {
    tag += digits[rest % 36];
    rest /= 36;
  }
  return directoryOf(finalPath) + "/" + temporaryPrefixOf(finalPath) + tag + ".tmp";
}

// Whether `name` is one of the temporary names that start with `prefix`.
bool isTemporaryName(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + kTagLength + 4 ||
      name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - 4, 4, ".tmp") != 0) {
    return false;
  }
  for (std::size_t i = prefix.size(); i < prefix.size() + kTagLength; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

// A lock on the whole of the open file `fd`: a writer's write lock, or a remover's read
// lock that no writer may hold beside it. It belongs to that open file (not the
// process), so a writer of this process conflicts with it as one of another process
// does, and the kernel drops it when the holder ends, also by SIGKILL. Returns 0 or an
// errno (EAGAIN or EACCES when another holds a lock in the way and `wait` is false).
int lockWhole(int fd, short type, bool wait) {
  struct flock whole {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &whole) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporary files of `finalPath` that a writer left behind when it was
// killed: a regular file of this user with a temporary name of that path whose lock no
// writer holds. A living writer holds its lock from creating the file to renaming it.
void removeStaleTemporaries(const std::string& finalPath) {
  const std::string directory = directoryOf(finalPath);
  const std::string prefix = temporaryPrefixOf(finalPath);
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (!isTemporaryName(name, prefix)) continue;
    const std::string path = directory + "/" + name;
    // Read only, so that a file of a read-only mode (a replaced file's) can be locked too.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        lockWhole(fd, F_RDLCK, false) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        sameFile(opened, named)) {
      // Still the file whose lock this holds: no writer can take it again.
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  ::closedir(listing);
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
    synced_ = other.synced_;
    finalPath_ = std::move(other.finalPath_);
    temporaryPath_ = std::move(other.temporaryPath_);
    other.fd_ = -1;
    other.direct_ = false;
    other.synced_ = false;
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

  removeStaleTemporaries(resolved);
  // A replaced file keeps its permission bits; a new one gets 0666 less the umask.
  const mode_t mode = exists ? (info.st_mode & 07777) : 0666;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string temporary = temporaryNameFor(resolved, attempt);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    // Locked until it is renamed. A stale file's remover that took the lock first, in
    // the moment after the file was made, has unlinked it: then another name is tried.
    // Where the file system has no such locks no remover can take one either, and the
    // file is written unlocked.
    (void)lockWhole(fd, F_WRLCK, true);
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0 || ::lstat(temporary.c_str(), &named) != 0 ||
        !sameFile(opened, named)) {
      ::close(fd);
      continue;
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
  synced_ = synced_ && bytes.empty();
  return writeAllTo(fd_, bytes, interrupted);
}

int AtomicOutput::sync() {
  if (fd_ < 0) return EBADF;
  if (direct_ || synced_) return 0;
  if (::fsync(fd_) != 0) return errno;
  synced_ = true;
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
  // Renamed before it is closed, so its lock keeps a remover of stale files away until
  // the name is final; once synced, closing can lose nothing.
  int error = synced_ || ::fsync(fd) == 0 ? 0 : errno;
  synced_ = false;
  if (error == 0 && ::rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporaryPath_.c_str());
  (void)closeChecked(fd);
  temporaryPath_.clear();
  if (error != 0) return error;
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
  // Unlinked while still locked: a remover of stale files never meets it half gone.
  if (!temporaryPath_.empty()) {
    ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  direct_ = false;
  synced_ = false;
}

int writeFileAtomically(const std::string& path, std::string_view contents) {
  AtomicOutput output;
  if (const int error = output.open(path); error != 0) return error;
  if (const int error = output.write(contents); error != 0) return error;
  return output.commit();
}

}  // namespace pendula

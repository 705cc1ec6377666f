// A verify's private directory, its lock, and the removal of those left by killed ones.
#include "lab/verify/private_directory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "lab/base/lab_errors.h"

namespace pendula::lab {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = "pendula-verify-";
constexpr std::size_t kRandomLength = 6;  // the XXXXXX that mkdtemp fills in
constexpr const char* kLockName = "lock";
// The lock file is made and locked under this name, then renamed to kLockName: a "lock"
// file is locked from the moment it exists, so a free one always means a dead owner.
constexpr const char* kLockingName = "lock-being-made";

bool isVerifyName(const std::string& name) {
  if (name.size() != std::string(kPrefix).size() + kRandomLength) return false;
  if (name.rfind(kPrefix, 0) != 0) return false;
  for (std::size_t i = name.size() - kRandomLength; i < name.size(); ++i) {
    const char c = name[i];
    const bool alphanumeric =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alphanumeric) return false;
  }
  return true;
}

// Removes `directory` when it is one of this user's and its lock is free; the lock is
// held while it goes, so two verifies never remove the same directory at once.
void removeIfStale(const fs::path& directory) {
  struct stat info {};
  if (::lstat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != ::geteuid()) {
    return;
  }
  const int lock =
      ::open((directory / kLockName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (lock < 0) return;  // no lock file: not a directory this verify can judge
  struct stat lockInfo {};
  if (::fstat(lock, &lockInfo) == 0 && S_ISREG(lockInfo.st_mode) &&
      ::flock(lock, LOCK_EX | LOCK_NB) == 0) {
    std::error_code ignored;
    fs::remove_all(directory, ignored);
  }
  ::close(lock);
}

}  // namespace

fs::path verifyDirectoryParent() {
  const char* base = std::getenv("TMPDIR");
  return base != nullptr && *base != '\0' ? fs::path(base) : fs::path("/tmp");
}

void removeStaleVerifyDirectories(const fs::path& parent) {
  std::error_code error;
  for (fs::directory_iterator entry(parent, error), end; !error && entry != end;
       entry.increment(error)) {
    if (isVerifyName(entry->path().filename().string())) removeIfStale(entry->path());
  }
}

PrivateDirectory::PrivateDirectory() {
  const fs::path parent = verifyDirectoryParent();
  removeStaleVerifyDirectories(parent);
  std::string pattern = (parent / (std::string(kPrefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw FileError(fileProblem(parent.string(), "make a directory in", errno));
  }
  path_ = pattern;
  const fs::path locking = path_ / kLockingName;
  lock_ = ::open(locking.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0 ||
      ::rename(locking.c_str(), (path_ / kLockName).c_str()) != 0) {
    const int problem = errno;
    release();
    throw FileError(fileProblem(path_.string(), "lock", problem));
  }
}

PrivateDirectory::~PrivateDirectory() { release(); }

void PrivateDirectory::release() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  // The lock goes last, once nothing is left that a later verify could take for stale.
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
}

}  // namespace pendula::lab

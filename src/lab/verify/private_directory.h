// The directory a sweep's verify runs the sweep into: its own under TMPDIR (or /tmp),
// named pendula-verify-XXXXXX, removed with everything in it when the object goes.
// While it lives, the verify holds an exclusive flock on the file "lock" inside it, so a
// later verify can tell a directory whose verify was killed (SIGKILL leaves it) from one
// in use, and removes the first kind only.
#pragma once

#include <filesystem>
#include <string>

namespace pendula::lab {

class PrivateDirectory {
 public:
  // Removes the stale directories of earlier verifies in the same parent first, then
  // makes and locks its own. Throws FileError naming the parent.
  PrivateDirectory();
  ~PrivateDirectory();
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  void release();

  std::filesystem::path path_;
  int lock_ = -1;
};

// The parent of the verifies' directories: TMPDIR, or /tmp when it is unset or empty.
std::filesystem::path verifyDirectoryParent();

// Removes every directory in `parent` that is named pendula-verify-XXXXXX, belongs to
// this user and holds a "lock" file that no process has locked: its verify has ended
// without removing it. Anything else, of any name, stays.
void removeStaleVerifyDirectories(const std::filesystem::path& parent);

}  // namespace pendula::lab

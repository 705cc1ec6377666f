// Comparing two file names by the files they are.
#include "lab/base/same_file.h"

#include <filesystem>
#include <system_error>

namespace pendula::lab {

namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinkDepth = 40;  // as the kernel's own limit for symbolic links

// The file a write to `name` reaches: its symbolic links followed, dangling ones too
// (the atomic writer writes through them), then the rest of the path made canonical as
// far as it exists.
fs::path writtenFile(const std::string& name) {
  std::error_code error;
  fs::path path = fs::absolute(name, error);
  if (error) return fs::path(name).lexically_normal();
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    if (!fs::is_symlink(fs::symlink_status(path, error))) break;
    const fs::path target = fs::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  const fs::path canonical = fs::weakly_canonical(path, error);
  return error ? path.lexically_normal() : canonical;
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  return writtenFile(a) == writtenFile(b);
}

}  // namespace pendula::lab

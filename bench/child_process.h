// Starting another program from a benchmark: found on PATH, run in a directory of its
// own with its output kept in a file, and timed by the wall clock.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pendula::bench {

// The full name of `program` on PATH, or nothing when it is not installed.
std::optional<std::string> findOnPath(const std::string& program);

// A fresh directory under the system's temporary directory, removed with everything in
// it when the object goes.
class PrivateDirectory {
 public:
  PrivateDirectory();
  ~PrivateDirectory();
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct ChildRun {
  int exitStatus = -1;  // the exit status, or -1 when it did not exit normally
  double seconds = 0;   // wall time from start to end
};

// Runs `argv` (argv[0] searched on PATH) in `directory`, standard input from /dev/null,
// standard output and error into `log`, and waits for it.
ChildRun runChild(const std::vector<std::string>& argv, const std::filesystem::path& directory,
                  const std::filesystem::path& log);

// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& file);

}  // namespace pendula::bench

// Helpers shared by the tests: temporary directories, files, and runs of the real
// binary in a directory of their own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pendula::testing {

// A fresh directory that is removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& contents);

struct RunResult {
  int status = -1;     // exit status, or -1 when the process did not exit normally
  std::string stdoutText;
  std::string stderrText;
};

// Runs build/pendula with `arguments` in `directory` (no standard input).
RunResult runPendula(const std::filesystem::path& directory,
                     const std::vector<std::string>& arguments);

// A headless run with a key script; the text dump goes to `dump.txt` in `directory`.
RunResult runHeadless(const std::filesystem::path& directory, const std::string& keys,
                      const std::vector<std::string>& extraArguments = {});

// The VGA settings line of video.dat: " 3", blanks to column 14, " 2.7 ", CR LF.
inline const char* kVgaVideoDat = " 3            2.7 \r\n";

// Line `row` (from 1) of a text dump, or "" beyond its end.
std::string dumpRow(const std::string& dump, int row);

}  // namespace pendula::testing

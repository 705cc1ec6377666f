// Helpers shared by the tests: temporary directories, files, and runs of the real
// binary in a directory of their own.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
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
// A collect CSV from its header row: the comment lines naming its run taken off.
std::string withoutCommentLines(const std::string& csv);
// The names in `directory`, sorted, so a test sees any temporary file left behind.
std::vector<std::string> namesIn(const std::filesystem::path& directory);
void writeFile(const std::filesystem::path& path, const std::string& contents);
// Changes the byte at `column` (from 0) of line `line` (from 1) of `path`: a 9 to an 8,
// anything else to a 9.
void changeByte(const std::filesystem::path& path, int line, std::size_t column);
// The float a text of the program's output reads as (std::from_chars; 0 for none).
float floatOf(const std::string& text);

struct RunResult {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string stdoutText;
  std::string stderrText;
  // Standard output, then standard error: a text to look for a message in.
  std::string output() const { return stdoutText + stderrText; }
};

// Runs build/pendula with `arguments` in `directory` (no standard input).
RunResult runPendula(const std::filesystem::path& directory,
                     const std::vector<std::string>& arguments);
// The same with standard output a pipe that the test reads to its end, as in a shell's
// `pendula ... | cat`.
RunResult runPendulaPiped(const std::filesystem::path& directory,
                          const std::vector<std::string>& arguments);

// Runs `command` (a program and its arguments) to its end in a directory of its own,
// without standard input, for at most `timeout`: a run that hangs is killed (status -1)
// and fails the test instead of holding it.
RunResult runCapturing(const std::vector<std::string>& command,
                       std::chrono::seconds timeout = std::chrono::seconds(60));

// A headless run with a key script; the text dump goes to `dump.txt` in `directory`.
RunResult runHeadless(const std::filesystem::path& directory, const std::string& keys,
                      const std::vector<std::string>& extraArguments = {});

// The VGA settings line of video.dat: " 3", blanks to column 14, " 2.7 ", CR LF.
inline const char* kVgaVideoDat = " 3             2.7 \r\n";

// The code of the run-time error `action` raises, or 0 when it raises none.
int errorOf(const std::function<void()>& action);

// Makes `directory` the current directory for the object's lifetime.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::filesystem::path& directory);
  ~CurrentDirectory();
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// Line `row` (from 1) of a text dump, or "" beyond its end.
std::string dumpRow(const std::string& dump, int row);

}  // namespace pendula::testing

#include <deque>
#include <stdexcept>

#include "services/frontend.h"
#include "services/screen/font.h"

namespace pendula::testing {

// A front-end for unit tests: keys from a list, nothing shown, no waiting. After the
// last key every poll finds none; past `maxPolls` polls it throws PollLimit, so a test
// that forgot a key fails instead of hanging.
class ScriptedFrontend : public Frontend {
 public:
  struct PollLimit : std::runtime_error {
    PollLimit() : std::runtime_error("poll limit reached") {}
  };
  explicit ScriptedFrontend(std::deque<std::string> keys = {}, long maxPolls = 100000)
      : keys_(std::move(keys)), maxPolls_(maxPolls) {}
  void push(const std::string& key) { keys_.push_back(key); }
  // Each character of `text` as one key.
  void type(const std::string& text) {
    for (char c : text) keys_.push_back(std::string(1, c));
  }
  std::string poll(const Screen&) override {
    if (++polls_ > maxPolls_) throw PollLimit();
    if (keys_.empty()) return "";
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void idle(const Screen&) override {}
  void sleepFor(std::chrono::microseconds duration) override { slept_ += duration; }
  void shutdown(const Screen&) override { shutDown_ = true; }
  long polls() const { return polls_; }
  std::size_t pendingKeys() const { return keys_.size(); }
  std::chrono::microseconds slept() const { return slept_; }
  bool shutDown() const { return shutDown_; }

 private:
  std::deque<std::string> keys_;
  long maxPolls_;
  long polls_ = 0;
  std::chrono::microseconds slept_{0};
  bool shutDown_ = false;
};

// The console fonts, loaded once for all tests of a program.
const FontSet& testFonts();

}  // namespace pendula::testing

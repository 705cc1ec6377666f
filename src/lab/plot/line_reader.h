// Reading a file line by line in large blocks, so that ten million rows cost one pass
// and no more memory than a block.
#pragma once

#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace pendula::lab {

// A line longer than this is no line of a file of Pendula: a wrong file, read no further.
inline constexpr std::size_t kMaxLineLength = 4096;

// One line at a time from `file`; the line end (LF or CR LF) is not part of the line.
class LineReader {
 public:
  // `interrupted`, when given, is asked on a read that a signal interrupted and every
  // 65536 lines: once it says so, the reader ends as at the end of the file and sets
  // `stopped`.
  explicit LineReader(std::FILE* file, bool (*interrupted)() = nullptr);

  // The next line, or nothing at the end of the file. Sets `tooLong` for a line that
  // exceeds kMaxLineLength and `failed` (with `failure`, an errno) for a read error.
  std::optional<std::string_view> next();

  std::size_t lineNumber() const { return lineNumber_; }
  bool tooLong = false;
  bool failed = false;
  bool stopped = false;
  int failure = 0;

 private:
  void refill();

  std::FILE* file_;
  bool (*interrupted_)();
  std::vector<char> buffer_;
  std::size_t start_ = 0;
  std::size_t filled_ = 0;
  std::size_t lineNumber_ = 0;
  bool atEnd_ = false;
};

}  // namespace pendula::lab

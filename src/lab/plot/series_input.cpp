// Reading the CSV files of `collect` and the `.dat` angle files, streamed line by line
// so that a series of ten million rows needs no more than its own columns in memory.
#include "lab/plot/series_input.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace pendula::lab {
namespace {

// A line longer than this is no line of either format: a wrong file, read no further.
constexpr std::size_t kMaxLineLength = 4096;

// One line at a time from a file read in large blocks; the line end (LF or CR LF) is
// not part of the line.
class LineReader {
 public:
  explicit LineReader(std::FILE* file) : file_(file), buffer_(1 << 20) {}

  // The next line, or nothing at the end of the file. Sets `tooLong` for a line that
  // exceeds kMaxLineLength and `failed` for a read error.
  std::optional<std::string_view> next() {
    for (;;) {
      const char* begin = buffer_.data() + start_;
      const char* end = buffer_.data() + filled_;
      const char* newline = static_cast<const char*>(std::memchr(begin, '\n', end - begin));
      if (newline != nullptr) {
        std::string_view line(begin, newline - begin);
        start_ = newline + 1 - buffer_.data();
        ++lineNumber_;
        return trimCarriageReturn(line);
      }
      if (filled_ - start_ > kMaxLineLength) {
        ++lineNumber_;
        tooLong = true;
        return std::nullopt;
      }
      if (atEnd_) {
        if (start_ == filled_) return std::nullopt;
        std::string_view line(begin, end - begin);
        start_ = filled_;
        ++lineNumber_;
        return trimCarriageReturn(line);
      }
      refill();
    }
  }

  std::size_t lineNumber() const { return lineNumber_; }
  bool tooLong = false;
  bool failed = false;
  int failure = 0;

 private:
  static std::string_view trimCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

  void refill() {
    std::memmove(buffer_.data(), buffer_.data() + start_, filled_ - start_);
    filled_ -= start_;
    start_ = 0;
    const std::size_t got =
        std::fread(buffer_.data() + filled_, 1, buffer_.size() - filled_, file_);
    filled_ += got;
    if (got == 0) {
      atEnd_ = true;
      if (std::ferror(file_)) {
        failed = true;
        failure = errno;
      }
    }
  }

  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t start_ = 0;
  std::size_t filled_ = 0;
  std::size_t lineNumber_ = 0;
  bool atEnd_ = false;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

// An item as the message shows it: at most 24 characters, anything unprintable as '?'.
std::string shownItem(std::string_view item) {
  std::string shown;
  for (char c : item.substr(0, 24)) {
    shown += (c >= ' ' && c <= '~') ? c : '?';
  }
  if (item.size() > 24) shown += "...";
  return shown;
}

std::string at(const std::string& path, std::size_t line) {
  return path + ":" + std::to_string(line) + ": ";
}

// Reads the whole of `item` as a finite float; returns an error text or "".
std::string parseFinite(std::string_view item, float& value) {
  if (item.empty()) return "an empty value";
  const char* first = item.data();
  const char* last = first + item.size();
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) {
    return "\"" + shownItem(item) + "\" is beyond the range of a single-precision number";
  }
  if (ec != std::errc() || ptr != last) return "\"" + shownItem(item) + "\" is not a number";
  if (!std::isfinite(value)) return "\"" + shownItem(item) + "\" is not a finite number";
  return "";
}

std::string parseStep(std::string_view item, std::int64_t& value) {
  const char* first = item.data();
  const char* last = first + item.size();
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (item.empty() || ec != std::errc() || ptr != last) {
    return "step \"" + shownItem(item) + "\" is not a whole number";
  }
  return "";
}

std::string openError(const std::string& path, int error) {
  return path + ": cannot read: " + std::strerror(error);
}

// Opens `path` for reading; a directory opens too and fails at its first read.
FilePointer openForReading(const std::string& path, std::string& error) {
  FilePointer file(std::fopen(path.c_str(), "rb"));
  if (!file) error = openError(path, errno);
  return file;
}

std::string readFailure(const std::string& path, const LineReader& reader) {
  if (reader.tooLong) {
    return at(path, reader.lineNumber()) + "the line is longer than " +
           std::to_string(kMaxLineLength) + " characters: not a file of Pendula";
  }
  return openError(path, reader.failure);
}

}  // namespace

bool looksLikeCsv(const std::string& path) {
  FilePointer file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  std::array<char, kMaxLineLength> start{};
  const std::size_t got = std::fread(start.data(), 1, start.size(), file.get());
  const std::string_view head(start.data(), got);
  // A CSV of collect may start with comment lines; no line of a .dat file starts so.
  if (head.rfind('#', 0) == 0) return true;
  return head.substr(0, head.find('\n')).find(',') != std::string_view::npos;
}

ReadResult<Trajectory> readCollectCsv(const std::string& path) {
  std::string error;
  FilePointer file = openForReading(path, error);
  if (!file) return {std::nullopt, error};
  LineReader reader(file.get());

  // The comment lines that name the run come before the header row.
  std::optional<std::string_view> header = reader.next();
  while (header && header->rfind('#', 0) == 0) header = reader.next();
  if (!header) {
    if (reader.tooLong || reader.failed) return {std::nullopt, readFailure(path, reader)};
    return {std::nullopt, path + ": the file is empty, not a CSV of collect"};
  }
  // Where each of the six columns stands in a row.
  static const std::array<std::string_view, 6> names = {
      "step", "time", "right_angle", "right_velocity", "left_angle", "left_velocity"};
  std::array<int, 6> position;
  position.fill(-1);
  int columns = 0;
  {
    std::string_view rest = *header;
    for (;;) {
      const std::size_t comma = rest.find(',');
      const std::string_view name = rest.substr(0, comma);
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == names[i]) {
          if (position[i] >= 0) {
            return {std::nullopt, at(path, 1) + "the column \"" + std::string(name) +
                                      "\" appears twice in the header"};
          }
          position[i] = columns;
        }
      }
      ++columns;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (position[i] < 0) {
      return {std::nullopt, at(path, 1) + "no column \"" + std::string(names[i]) +
                                "\": not a CSV of collect (its header is " + kCollectHeader + ")"};
    }
  }

  Trajectory data;
  std::vector<std::string_view> fields(columns);
  std::vector<float>* targets[6] = {nullptr,          &data.time,
                                    &data.rightAngle, &data.rightVelocity,
                                    &data.leftAngle,  &data.leftVelocity};
  while (const std::optional<std::string_view> line = reader.next()) {
    const std::size_t lineNumber = reader.lineNumber();
    if (line->empty()) {
      return {std::nullopt, at(path, lineNumber) + "an empty line"};
    }
    int count = 0;
    std::string_view rest = *line;
    for (;;) {
      const std::size_t comma = rest.find(',');
      if (count < columns) fields[count] = rest.substr(0, comma);
      ++count;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    if (count != columns) {
      return {std::nullopt, at(path, lineNumber) + std::to_string(count) +
                                " values where the header names " + std::to_string(columns)};
    }
    std::int64_t step = 0;
    error = parseStep(fields[position[0]], step);
    if (!error.empty()) return {std::nullopt, at(path, lineNumber) + error};
    data.step.push_back(step);
    for (std::size_t i = 1; i < names.size(); ++i) {
      float value = 0;
      error = parseFinite(fields[position[i]], value);
      if (!error.empty()) {
        return {std::nullopt, at(path, lineNumber) + std::string(names[i]) + ": " + error};
      }
      targets[i]->push_back(value);
    }
  }
  if (reader.tooLong || reader.failed) return {std::nullopt, readFailure(path, reader)};
  if (data.size() == 0) return {std::nullopt, path + ": holds no samples, only the header"};
  return {std::move(data), ""};
}

ReadResult<AngleSeries> readAngleFile(const std::string& path) {
  std::string error;
  FilePointer file = openForReading(path, error);
  if (!file) return {std::nullopt, error};
  LineReader reader(file.get());
  AngleSeries data;
  while (const std::optional<std::string_view> line = reader.next()) {
    std::string_view rest = *line;
    for (;;) {
      const std::size_t start = rest.find_first_not_of(" \t");
      if (start == std::string_view::npos) break;
      rest.remove_prefix(start);
      const std::size_t end = std::min(rest.find_first_of(" \t"), rest.size());
      float value = 0;
      error = parseFinite(rest.substr(0, end), value);
      if (!error.empty()) {
        return {std::nullopt,
                at(path, reader.lineNumber()) + error + ": not a .dat file of angles"};
      }
      data.angle.push_back(value);
      rest.remove_prefix(end);
    }
  }
  if (reader.tooLong || reader.failed) return {std::nullopt, readFailure(path, reader)};
  if (data.angle.empty()) return {std::nullopt, path + ": holds no samples"};
  return {std::move(data), ""};
}

}  // namespace pendula::lab

// Reading the CSV files of `collect` and the `.dat` angle files, streamed line by line
// so that a series of ten million rows needs no more than its own columns in memory.
// A file is opened once and told apart by its first line that is no comment, so that
// a pipe serves as well as a file.
#include "lab/plot/series_input.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "lab/plot/line_reader.h"

namespace pendula::lab {
namespace {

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

// Reads the whole of `item` as a finite float; returns an error text or "". A double's
// printed form (the ode model's .dat files) marks its exponent with D, as BASIC does.
std::string parseFinite(std::string_view item, float& value) {
  if (item.empty()) return "an empty value";
  std::string spelled;
  if (item.find_first_of("Dd") != std::string_view::npos && item.size() < 64) {
    spelled.assign(item);
    for (char& c : spelled) {
      if (c == 'D' || c == 'd') c = 'e';
    }
  }
  const char* first = spelled.empty() ? item.data() : spelled.data();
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

// The error of a read that a stop request ended; the caller reports the stop instead.
constexpr const char* kReadStopped = "the reading was stopped";

std::string readFailure(const std::string& path, const LineReader& reader) {
  if (reader.tooLong) {
    return at(path, reader.lineNumber()) + "the line is longer than " +
           std::to_string(kMaxLineLength) + " characters: not a file of Pendula";
  }
  return openError(path, reader.failure);
}

// The rows of a CSV after its header row `header` (line `headerLine`).
ReadResult<Trajectory> csvRows(const std::string& path, LineReader& reader, std::string_view header,
                               std::size_t headerLine) {
  std::string error;
  // Where each of the six columns stands in a row.
  static const std::array<std::string_view, 6> names = {
      "step", "time", "right_angle", "right_velocity", "left_angle", "left_velocity"};
  std::array<int, 6> position;
  position.fill(-1);
  int columns = 0;
  {
    std::string_view rest = header;
    for (;;) {
      const std::size_t comma = rest.find(',');
      const std::string_view name = rest.substr(0, comma);
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == names[i]) {
          if (position[i] >= 0) {
            return {std::nullopt, at(path, headerLine) + "the column \"" + std::string(name) +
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
      return {std::nullopt, at(path, headerLine) + "no column \"" + std::string(names[i]) +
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
  if (reader.stopped) return {std::nullopt, path + ": " + kReadStopped};
  if (reader.tooLong || reader.failed) return {std::nullopt, readFailure(path, reader)};
  if (data.size() == 0) return {std::nullopt, path + ": holds no samples, only the header"};
  return {std::move(data), ""};
}

// The values of a .dat file from its line `first` on (already read) to its end.
ReadResult<AngleSeries> datValues(const std::string& path, LineReader& reader,
                                  std::optional<std::string_view> line) {
  std::string error;
  AngleSeries data;
  for (; line; line = reader.next()) {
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
  if (reader.stopped) return {std::nullopt, path + ": " + kReadStopped};
  if (reader.tooLong || reader.failed) return {std::nullopt, readFailure(path, reader)};
  if (data.angle.empty()) return {std::nullopt, path + ": holds no samples"};
  return {std::move(data), ""};
}

enum class Expected { Either, Csv, Dat };

ReadResult<SeriesFile> readAs(const std::string& path, Expected expected, bool (*interrupted)()) {
  std::string error;
  FilePointer file = openForReading(path, error);
  if (!file) return {std::nullopt, error};
  LineReader reader(file.get(), interrupted);

  // The comment lines before the header row, then the first line of data.
  std::vector<std::string> comments;
  std::optional<std::string_view> first;
  while ((first = reader.next()) && !first->empty() && first->front() == '#') {
    if (comments.size() == kMaxHeaderLines) {
      return {std::nullopt, at(path, reader.lineNumber()) + "more than " +
                                std::to_string(kMaxHeaderLines) +
                                " comment lines: not a CSV of collect"};
    }
    comments.emplace_back(*first);
  }
  if (reader.stopped) return {std::nullopt, path + ": " + kReadStopped};
  if (!first) {
    if (reader.tooLong || reader.failed) return {std::nullopt, readFailure(path, reader)};
    if (!comments.empty()) return {std::nullopt, path + ": holds only comment lines"};
    if (expected == Expected::Dat) return {std::nullopt, path + ": holds no samples"};
    return {std::nullopt, path + ": the file is empty, not a CSV of collect nor a .dat file"};
  }
  SeriesFile series;
  if (!comments.empty()) {
    RunHeaderResult header = parseRunHeader(comments, 1);
    if (!header.error.empty()) {
      return {std::nullopt, at(path, header.errorLine) + "the run's " + header.error};
    }
    series.header = std::move(header.header);
  }
  // A CSV's header row has commas, and no line of a .dat file has one; only a CSV has
  // comment lines.
  const bool csv = expected == Expected::Csv ||
                   (expected == Expected::Either &&
                    (!comments.empty() || first->find(',') != std::string_view::npos));
  if (csv) {
    ReadResult<Trajectory> rows = csvRows(path, reader, *first, reader.lineNumber());
    if (!rows.data) return {std::nullopt, rows.error};
    series.trajectory = std::move(rows.data);
  } else {
    ReadResult<AngleSeries> values = datValues(path, reader, first);
    if (!values.data) return {std::nullopt, values.error};
    series.angles = std::move(values.data);
  }
  return {std::move(series), ""};
}

}  // namespace

ReadResult<SeriesFile> readSeriesFile(const std::string& path, bool (*interrupted)()) {
  return readAs(path, Expected::Either, interrupted);
}

ReadResult<Trajectory> readCollectCsv(const std::string& path) {
  ReadResult<SeriesFile> read = readAs(path, Expected::Csv, nullptr);
  if (!read.data) return {std::nullopt, read.error};
  return {std::move(read.data->trajectory), ""};
}

ReadResult<AngleSeries> readAngleFile(const std::string& path) {
  ReadResult<SeriesFile> read = readAs(path, Expected::Dat, nullptr);
  if (!read.data) return {std::nullopt, read.error};
  return {std::move(read.data->angles), ""};
}

}  // namespace pendula::lab

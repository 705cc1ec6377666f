// Writing a sweep's CSV file through the atomic writer, or to standard output.
#include "lab/sweep/files/sweep_csv.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lab/measures/csv_rows.h"
#include "lab/sweep/files/sweep_header.h"
#include "services/files/atomic_output.h"

namespace pendula::lab {

namespace {

// Formats sweep results as CSV text and sends it to a file or to standard output. The constructor
// opens the output and writes the header; each write call then turns one batch of results into
// rows and passes them to put, which picks the destination. For a file, finish syncs the data and
// commit is a separate later step, while standard output needs neither. Failures reach the caller
// as SweepFileError with a text from fileProblem.
std::string fileProblem(const std::string& path, int error) {
  if (path == kStandardOutput)
    return std::string("cannot write standard output: ") + std::strerror(error);
  return "cannot write " + quotedText(path) + ": " + std::strerror(error);
}

// Writes all of `bytes` to standard output, waiting while a pipe is full; returns 0 or
// the errno of the failure.
int writeStandardOutput(std::string_view bytes) {
  // A pipe may take just part of the bytes, so the loop drops what was written and tries again
  // with the rest. An interrupted write (EINTR) is simply repeated.
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      // Standard output may be non-blocking; poll without a timeout sleeps until it can take more,
      // instead of spinning on EAGAIN. If the reader has gone, poll returns too and the next write
      // reports the error.
      pollfd wait{STDOUT_FILENO, POLLOUT, 0};
      ::poll(&wait, 1, -1);
    } else if (n < 0 && errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

class CsvSweepFile : public SweepWriter {
 public:
  CsvSweepFile(const std::string& path, const SweepSettings& settings)
      : path_(path),
        grid_(settings.grid),
        sections_(settings.measures.section),
        ode_(settings.model == LabModel::Ode),
        passes_(settings.passes()),
        numericMotion_(settings.fileFormat >= kNamedFileFormat),
        standardOutput_(path == kStandardOutput),
        columns_(measureColumns(settings.measures, settings.model)) {
    if (!standardOutput_) {
      if (const int error = out_.open(path)) throw SweepFileError(fileProblem(path, error));
    }
    std::string header;
    // An older fileFormat gets no comment lines here and has its motion columns in words.
    if (settings.fileFormat >= kNamedFileFormat) header = sweepCommentLines(settings);
    // The names must follow the order in which write fills the fields: pass, varied values,
    // measures, section columns.
    std::string names = passes_ > 1 ? "pass" : "";
    for (const GridAxis& axis : grid_.axes) {
      names += names.empty() ? "" : ",";
      names += infoOf(axis.value).column;
    }
    for (const MeasureColumn& column : columns_) names += "," + column.name;
    if (sections_) {
      for (const char* name : kSectionColumns) names += std::string(",") + name;
    }
    put(header + names + "\n");
  }

  // `first` is the index of results[0] counted over all passes, so with two passes the indices run
  // to twice the grid's points.
  void write(std::int64_t first, std::span<const PointResult> results) override {
    std::string text;
    std::string point;
    for (std::size_t i = 0; i < results.size(); ++i) {
      const PointResult& result = results[i];
      point.clear();
      const std::int64_t index = first + static_cast<std::int64_t>(i);
      if (passes_ > 1) point += index < grid_.points() ? "0," : "1,";
      // The remainder maps both passes onto the same grid. With 100 points, index 130 is in pass 1
      // at grid point 30.
      const std::vector<std::int64_t> at = grid_.position(index % grid_.points());
      for (std::size_t k = 0; k < grid_.axes.size(); ++k) {
        if (k > 0) point += ',';
        point += valueText(grid_.axes[k].model, grid_.axes[k].at(at[k]));
      }
      for (const MeasureColumn& column : columns_) {
        point += ',';
        // The comma is already written, so an overflowed point leaves an empty field and the
        // columns stay aligned.
        if (!result.overflowed) appendValue(point, column, result);
      }
      if (!sections_) {
        text += point + '\n';
        continue;
      }
      // One row per section point, the point's own values repeated on each; a point
      // without section points keeps one row with the section columns empty.
      if (result.sections.empty()) {
        // One comma per section column, each opening an empty field, gives this row as many fields
        // as the others.
        text += point + std::string(std::size(kSectionColumns), ',') + '\n';
      }
      for (const SectionRow& c : result.sections) {
        text += point + ',';
        if (ode_) {
          appendCsvRow(text, c.step, c.time, c.rightAngle, c.rightVelocity, c.leftAngle,
                       c.leftVelocity);
        } else {
          // The program model works with float storage and a float clock, so its values go back to
          // float before they are formatted; as doubles they would show digits the model never
          // had.
          appendCsvRow(text, c.step, static_cast<float>(c.time), static_cast<float>(c.rightAngle),
                       static_cast<float>(c.rightVelocity), static_cast<float>(c.leftAngle),
                       static_cast<float>(c.leftVelocity));
        }
      }
    }
    put(text);
  }

  void finish(const SweepSummary&) override {
    if (standardOutput_) return;
    if (const int error = out_.sync()) throw SweepFileError(fileProblem(path_, error));
  }

  // Between finish and commit the finished data can be read under this path: the temporary file's,
  // unless the output is written directly.
  std::string finishedPath() const override {
    return standardOutput_ || out_.isDirect() ? path_ : out_.temporaryPath();
  }

  void commit() override {
    if (standardOutput_) return;
    if (const int error = out_.commit()) throw SweepFileError(fileProblem(path_, error));
  }

 private:
  void put(const std::string& text) {
    if (standardOutput_) {
      if (const int error = writeStandardOutput(text)) {
        throw SweepFileError(fileProblem(path_, error));
      }
      return;
    }
    if (const int error = out_.write(text)) {
      // The output is given up before the throw, so no later commit should follow. The error was
      // saved first, so the message still names the write's failure.
      out_.abandon();
      throw SweepFileError(fileProblem(path_, error));
    }
  }

  void appendValue(std::string& text, const MeasureColumn& column, const PointResult& result) {
    const double value = column.value(result);
    switch (column.kind) {
      case ColumnKind::Float:
        // The column functions return double for every kind. The float nearest 0.1 is
        // 0.10000000149011612 as a double, so narrowing it first restores the short text.
        text += shortestText(static_cast<float>(value));
        break;
      case ColumnKind::Double:
        text += shortestText(value);
        break;
      case ColumnKind::Motion:
        if (numericMotion_) {
          text += value != 0 ? '1' : '0';
        } else {
          text += motionText(value);
        }
        break;
    }
  }

  std::string path_;
  SweepGrid grid_;
  bool sections_;
  bool ode_;
  int passes_;          // 2: a first column says which pass, 0 up or 1 down
  bool numericMotion_;  // 0 and 1, which numeric readers take, else the words
  bool standardOutput_;
  std::vector<MeasureColumn> columns_;
  AtomicOutput out_;
};

}  // namespace

std::unique_ptr<SweepWriter> openCsvSweepFile(const std::string& path,
                                              const SweepSettings& settings) {
  return std::make_unique<CsvSweepFile>(path, settings);
}

}  // namespace pendula::lab

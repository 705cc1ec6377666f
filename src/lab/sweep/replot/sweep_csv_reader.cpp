// Reading a sweep's CSV back: the "#" lines that name its run, its header row, and its
// rows grouped into grid points.
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <optional>

#include "lab/sweep/files/sweep_header.h"
#include "lab/sweep/files/sweep_output.h"
#include "lab/sweep/replot/sweep_file_reader.h"

namespace pendula::lab {

namespace {

// Turns a sweep's CSV text into SweepSettings and then into blocks of PointResult. The constructor
// reads the leading "#" lines and the header row, builds the settings from those facts, or from a
// pass over the rows when no model is named, and then holds the header against the settings.
// readPoints opens the file again, skips to the header and streams the rows to the sink. Both
// passes share lineNumber_, which fail puts into its message, so code that speaks of another line
// sets it first.
constexpr std::size_t kLongestLine = 1 << 20;
// Lines that take ignores count too: 64 lines starting with "#" pass and the 65th fails.
constexpr int kMostNamingLines = 64;
// Bounds the points held in memory before they go to the sink; a point's section rows come on top.
constexpr std::size_t kBlockPoints = 4096;

// Splits at every comma and knows no quoting. Empty fields are kept, since an empty field marks an
// absent measure: "a,,b" gives "a", "" and "b". An empty line gives one empty field, so the result
// is never empty.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1) {
    fields.push_back(line.substr(start, comma - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

// The match is exact, case included; a column that is no sweep value gives nullopt, which ends the
// run of axes in inferred.
std::optional<SweepValue> valueOfColumn(const std::string& column) {
  for (int v = 0; v < kSweepValueCount; ++v) {
    if (column == infoOf(static_cast<SweepValue>(v)).column) return static_cast<SweepValue>(v);
  }
  return std::nullopt;
}

class CsvReader : public SweepFileReader {
 public:
  // The order matters: inferred needs columns_, and checkColumns needs the settings that fromFacts
  // or inferred fills. Any failure throws SweepReadError, so a constructed reader has a header
  // that fits its settings.
  CsvReader(const std::string& path, std::optional<LabModel> unnamedModel)
      : path_(path), unnamedModel_(unnamedModel.value_or(LabModel::Ode)) {
    open();
    std::string line;
    bool haveHeader = false;
    int naming = 0;
    while (nextLine(line)) {
      // An empty line also ends the naming lines and is then taken as the header row.
      if (line.empty() || line[0] != '#') {
        haveHeader = true;
        break;
      }
      if (++naming > kMostNamingLines) fail("more lines name the run than a sweep writes");
      take(line);
    }
    if (!haveHeader) fail("no header row: it is not a sweep's CSV");
    columns_ = fieldsOf(line);
    headerLine_ = lineNumber_;
    if (named_) {
      fromFacts();
    } else {
      inferred();
    }
    checkColumns();
  }

  const SweepSettings& settings() const override { return settings_; }
  bool named() const override { return named_; }

  // Starts from the top of the file on each call, so it can be called again. Blocks go out while
  // rows are still being read, so the sink may have received points before a later row throws.
  void readPoints(const ResultSink& sink) override {
    open();
    std::string line;
    // Stops just after the header row, so the next line read is the first data row.
    while (lineNumber_ < headerLine_ && nextLine(line)) {
    }
    const std::size_t axes = settings_.grid.axes.size();
    const std::int64_t points = settings_.grid.points();
    std::vector<PointResult> block;
    std::int64_t first = 0;         // the point of block[0]
    std::int64_t point = -1;        // the point of the last row
    std::vector<std::string> grid;  // its grid fields
    while (nextLine(line)) {
      const std::vector<std::string> fields = fieldsOf(line);
      // Together with checkColumns this keeps the indexes used by pointOf and addSection within
      // the row.
      if (fields.size() != columns_.size()) {
        fail("has " + std::to_string(fields.size()) + " fields, the header row " +
             std::to_string(columns_.size()));
      }
      const std::vector<std::string> at(fields.begin(), fields.begin() + axes);
      // With sections a point has one row per section point, and its rows follow each other with
      // the same grid texts. Without sections each row is a point of its own.
      const bool samePoint = sections_ && point >= 0 && at == grid;
      if (!samePoint) {
        ++point;
        // Points count from 0: on a grid of 6 the last is point 5, and a seventh row makes it 6
        // and fails.
        if (point >= points) fail("goes on after the grid's " + std::to_string(points) + " points");
        // An unnamed file's grid was itself worked out from these rows, so its texts are not
        // compared.
        if (named_) checkGridFields(at, point);
        grid = at;
        // A full block goes out only when the next point begins, because its last point may still
        // be given section rows. After the first full block `first` moves from 0 to 4096.
        if (static_cast<std::int64_t>(block.size()) == static_cast<std::int64_t>(kBlockPoints)) {
          sink(first, block);
          first += static_cast<std::int64_t>(block.size());
          block.clear();
        }
        block.push_back(pointOf(fields));
      }
      // Runs for a point's first row as well, since that row carries its first section point next
      // to the measures.
      if (sections_) addSection(block.back(), fields);
    }
    if (!block.empty()) sink(first, block);
    // With no rows at all `point` is still -1, so the message says the file ends after 0 points.
    if (point + 1 != points) {
      throw SweepReadError(quotedText(path_) + " ends after " + std::to_string(point + 1) +
                           " of the grid's " + std::to_string(points) + " points");
    }
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw SweepReadError(quotedText(path_) + " line " + std::to_string(lineNumber_) + ": " + why);
  }

  // Assigning a new stream clears the end-of-file state left by an earlier pass. Binary mode
  // leaves "\r" to nextLine on every platform.
  void open() {
    in_ = std::ifstream(path_, std::ios::binary);
    if (!in_) {
      // The stream need not set errno, so EIO stands in when it is 0.
      throw SweepReadError("cannot read " + quotedText(path_) + ": " +
                           std::strerror(errno != 0 ? errno : EIO));
    }
    lineNumber_ = 0;
  }

  // Reads byte by byte so that the length limit holds before the string grows past it. Returns
  // false only when no byte is left; a last line without "\n" still counts, and a blank line
  // returns true with an empty text.
  bool nextLine(std::string& line) {
    line.clear();
    char c;
    bool any = false;
    while (in_.get(c)) {
      any = true;
      if (c == '\n') break;
      if (line.size() >= kLongestLine) {
        // Counted before failing, so that the message names the line being read and not the one
        // before.
        ++lineNumber_;
        fail("is longer than " + std::to_string(kLongestLine) + " bytes");
      }
      line += c;
    }
    if (!any) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++lineNumber_;
    return true;
  }

  // "# KEY VALUE": a fact of the run.
  void take(const std::string& line) {
    // In "# model ode" the search from index 2 finds the space at 7, so the key is "model" and the
    // value "ode". A value keeps its later spaces; a line without a second space is passed over as
    // a plain remark.
    const std::size_t space = line.find(' ', 2);
    if (line.size() < 3 || line[1] != ' ' || space == std::string::npos) return;
    facts_.push_back({line.substr(2, space - 2), line.substr(space + 1), lineNumber_});
    // The model alone decides whether the file counts as named.
    if (facts_.back().key == "model") named_ = true;
  }

  // A value of the model: the float a program model's file prints, else the double.
  double modelValue(const std::string& text, const std::string& what) const {
    // The two types differ for the same text: "0.1" read as a float and widened is about
    // 0.1000000015, not the double nearest 0.1.
    return settings_.model == LabModel::Program ? numberIn<float>(text, what)
                                                : numberIn<double>(text, what);
  }

  // The whole text must be the number: "12x" fails, and so does "3.5" read as an integer, where
  // parsing stops at the point. from_chars ignores the locale and takes no leading space or plus
  // sign; a value out of range also fails.
  template <class Number>
  Number numberIn(const std::string& text, const std::string& what) const {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
      fail(what + " " + quotedText(text) + " is not a number");
    }
    return value;
  }

  // Goes over the facts twice, because the model decides how the other values are parsed and may
  // stand on any "#" line. Keys it does not know are ignored. lineNumber_ follows the fact in hand
  // so that errors name its line.
  void fromFacts() {
    const std::size_t saved = lineNumber_;
    std::vector<std::string> vary;
    std::string measures;
    std::string model;
    for (const Fact& fact : facts_) {
      if (fact.key == "model") model = fact.value;
    }
    const std::optional<LabModel> labModel = labModelNamed(model);
    // facts_ cannot be empty here: named_ is set only once a fact has been stored.
    lineNumber_ = facts_.front().line;
    if (!labModel) fail("the model " + quotedText(model) + " is neither program nor ode");
    settings_.model = *labModel;
    settings_.base = startUpInputs(settings_.model);
    const bool ode = settings_.model == LabModel::Ode;
    for (const Fact& fact : facts_) {
      lineNumber_ = fact.line;
      if (const std::optional<SweepValue> value = sweepValueNamed(fact.key)) {
        // Replaces the start-up input; values the file does not name keep theirs.
        settings_.base[*value] =
            ode ? numberIn<double>(fact.value, fact.key) : numberIn<float>(fact.value, fact.key);
      } else if (fact.key == "vary") {
        try {
          // The axes take the order of the "vary" lines, which checkColumns then expects of the
          // header's first columns.
          settings_.grid.axes.push_back(parseVary(fact.value, settings_.model));
        } catch (const SweepUsageError& error) {
          fail(error.what());
        }
      } else if (fact.key == "follow" && fact.value == "both") {
        // Its rows start with the pass, before the grid's values.
        fail(
            "holds the up and the down pass of --follow both, which plot does not read; "
            "sweep --plot draws them");
      } else if (fact.key == "measure") {
        measures = fact.value;
      } else if (fact.key == "sections") {
        settings_.measures.sections = numberIn<std::int64_t>(fact.value, "sections");
      } else if (fact.key == "section") {
        settings_.measures.sectionPhase =
            ode ? numberIn<double>(fact.value, "section") : numberIn<float>(fact.value, "section");
      }
    }
    if (measures.empty()) fail("names no measure");
    // The list is comma-separated, so "lyapunov,section" switches on two measures.
    for (const std::string& name : fieldsOf(measures)) {
      if (name == "section") {
        settings_.measures.section = true;
      } else if (name == "lyapunov") {
        settings_.measures.lyapunov = true;
      } else if (name == "range") {
        settings_.measures.range = true;
      } else if (name == "period") {
        settings_.measures.period = true;
      } else if (name == "spectrum") {
        settings_.measures.spectrum = true;
      } else {
        fail("the measure " + quotedText(name) + " is none of a sweep's");
      }
    }
    // Back to the header's line, where the constructor had stopped, so a failure of the whole grid
    // is reported there.
    lineNumber_ = saved;
    try {
      // A usage error is turned into a read error, so that callers meet one type for a bad file.
      checkGrid(settings_.grid);
    } catch (const SweepUsageError& error) {
      fail(error.what());
    }
  }

  // A CSV from before files named their run: the grid and the measures from its columns
  // and values, the model as told. Each axis steps evenly from its first value to its
  // last, as --vary FROM:TO:COUNT does.
  void inferred() {
    settings_.model = unnamedModel_;
    settings_.base = startUpInputs(unnamedModel_);
    // At most the first two columns become axes, and the count stops at the first column that is
    // no sweep value.
    std::size_t axes = 0;
    while (axes < columns_.size() && axes < 2 && valueOfColumn(columns_[axes])) ++axes;
    if (axes == 0) fail("the header row names no varied value: it is not a sweep's CSV");
    // One column stands for each measure; checkColumns later demands the others that belong to it.
    for (const std::string& column : columns_) {
      settings_.measures.lyapunov |= column == "lyapunov";
      settings_.measures.range |= column == "right_motion";
      settings_.measures.period |= column == "period";
      settings_.measures.section |= column == "section_step";
    }
    // The values of the first axis in the order they come, and of the second while the
    // first keeps its first value.
    std::string line;
    // For rows (0,5), (0,6), (0,7), (1,5), (1,6), (1,7) the first axis gets 0 to 1 with count 2
    // and the second 5 to 7 with count 3, counted only while the first field is "0".
    std::vector<double> firsts(axes), lasts(axes);
    std::vector<std::int64_t> counts(axes, 0);
    std::vector<std::string> previous;
    std::string firstValue;
    while (nextLine(line)) {
      const std::vector<std::string> fields = fieldsOf(line);
      // Only the grid fields are needed in this pass; readPoints checks the full number.
      if (fields.size() < axes) fail("has fewer fields than the grid's values");
      const std::vector<std::string> at(fields.begin(), fields.begin() + axes);
      // Further section rows of the same point would otherwise be counted as more steps of the
      // second axis.
      if (at == previous && settings_.measures.section) continue;
      if (previous.empty() || at[0] != previous[0]) {
        const double value = numberIn<double>(at[0], columns_[0]);
        if (counts[0]++ == 0) firsts[0] = value, firstValue = at[0];
        lasts[0] = value;
      }
      if (axes == 2 && at[0] == firstValue) {
        const double value = numberIn<double>(at[1], columns_[1]);
        if (counts[1]++ == 0) firsts[1] = value;
        lasts[1] = value;
      }
      previous = at;
    }
    for (std::size_t k = 0; k < axes; ++k) {
      GridAxis axis;
      axis.value = *valueOfColumn(columns_[k]);
      axis.model = unnamedModel_;
      axis.from = firsts[k];
      axis.to = lasts[k];
      axis.count = counts[k];
      if (axis.count == 0) fail("holds no rows");
      settings_.grid.axes.push_back(axis);
    }
    if (settings_.grid.points() > kMaxGridPoints) fail("holds more points than a sweep has");
  }

  // The header row is the one the named run writes: its values, its measures' columns,
  // the section's.
  void checkColumns() {
    // inferred has read on to the end of the file, so the line is set back to the header's.
    lineNumber_ = headerLine_;
    std::vector<std::string> expected;
    for (const GridAxis& axis : settings_.grid.axes) expected.push_back(infoOf(axis.value).column);
    for (const MeasureColumn& column : measureColumns(settings_.measures, settings_.model)) {
      expected.push_back(column.name);
    }
    sections_ = settings_.measures.section;
    if (sections_) {
      for (const char* name : kSectionColumns) expected.push_back(name);
    }
    // Names and order must both agree, because rows are later read by column position.
    if (columns_ != expected) fail("the header row is not that of the sweep the file names");
    // What lies between the grid's columns and the section's. It cannot go below zero, as the
    // header has just been found equal to a list holding both.
    measureColumns_ =
        columns_.size() - settings_.grid.axes.size() - (sections_ ? std::size(kSectionColumns) : 0);
  }

  // Compares texts, not numbers: the point's value is computed from the grid and printed by
  // valueText, and must match the field exactly. A row left out, moved or edited in its grid
  // values shows up here.
  void checkGridFields(const std::vector<std::string>& fields, std::int64_t point) const {
    const std::vector<std::int64_t> at = settings_.grid.position(point);
    for (std::size_t k = 0; k < fields.size(); ++k) {
      const GridAxis& axis = settings_.grid.axes[k];
      if (fields[k] != valueText(settings_.model, axis.at(at[k]))) {
        fail("the value " + quotedText(fields[k]) + " is not point " + std::to_string(point) +
             "'s " + infoOf(axis.value).column);
      }
    }
  }

  // The measures of a point's (first) row; all of them empty for an overflowed point.
  PointResult pointOf(const std::vector<std::string>& fields) const {
    PointResult result;
    const std::size_t from = settings_.grid.axes.size();
    std::size_t empty = 0;
    for (std::size_t i = from; i < from + measureColumns_; ++i) empty += fields[i].empty();
    // The first test matters for a sweep of sections alone: with no measure columns, 0 empty of 0
    // would mark every point as overflowed.
    if (measureColumns_ > 0 && empty == measureColumns_) {
      result.overflowed = true;
      return result;
    }
    if (empty > 0) fail("some of the measures are empty, not all");
    // Columns that match none of the names below, such as right_motion, are passed over without
    // being parsed.
    for (std::size_t i = from; i < from + measureColumns_; ++i) {
      const std::string& name = columns_[i];
      const std::string& text = fields[i];
      if (name == "lyapunov") {
        result.lyapunov = numberIn<double>(text, name);
      } else if (name.size() == 9 && name.starts_with("lyapunov") && name[8] >= '1' &&
                 name[8] <= '4') {
        result.hasSpectrum = true;
        // The ninth character picks the slot: "lyapunov2" goes to spectrum[1].
        result.spectrum[name[8] - '1'] = numberIn<double>(text, name);
      } else if (name == "kaplan_yorke") {
        result.hasSpectrum = true;
        result.kaplanYorke = numberIn<double>(text, name);
      } else if (name == "period") {
        result.period = static_cast<int>(numberIn<std::int64_t>(text, name));
      } else if (name == "right_angle_min") {
        result.right.min = modelValue(text, name);
      } else if (name == "right_angle_max") {
        result.right.max = modelValue(text, name);
      } else if (name == "left_angle_min") {
        result.left.min = modelValue(text, name);
      } else if (name == "left_angle_max") {
        result.left.max = modelValue(text, name);
      }
    }
    return result;
  }

  // The section's columns are the last ones, so they are found by counting back from the row's
  // end.
  void addSection(PointResult& result, const std::vector<std::string>& fields) const {
    const std::size_t at = fields.size() - std::size(kSectionColumns);
    std::size_t empty = 0;
    for (std::size_t i = at; i < fields.size(); ++i) empty += fields[i].empty();
    if (empty == std::size(kSectionColumns)) return;  // a point without section points
    if (empty > 0) fail("some of the section's fields are empty, not all");
    // The millionth section point is still taken; the next one fails.
    if (result.sections.size() >= 1'000'000) fail("a point has more section points than kept");
    SectionRow row;
    row.step = numberIn<std::int64_t>(fields[at], kSectionColumns[0]);
    row.time = modelValue(fields[at + 1], kSectionColumns[1]);
    row.rightAngle = modelValue(fields[at + 2], kSectionColumns[2]);
    row.rightVelocity = modelValue(fields[at + 3], kSectionColumns[3]);
    row.leftAngle = modelValue(fields[at + 4], kSectionColumns[4]);
    row.leftVelocity = modelValue(fields[at + 5], kSectionColumns[5]);
    result.sections.push_back(row);
  }

  // One "# KEY VALUE" line, with its line number for later errors.
  struct Fact {
    std::string key, value;
    std::size_t line;
  };

  std::string path_;
  // Used only by inferred; a named file's own model takes precedence.
  LabModel unnamedModel_;
  std::ifstream in_;
  // Counts from 1 for the line last read; 0 just after open.
  std::size_t lineNumber_ = 0;
  std::size_t headerLine_ = 0;
  // In file order, with repeated keys kept, since each "vary" line adds an axis.
  std::vector<Fact> facts_;
  bool named_ = false;
  bool sections_ = false;
  std::vector<std::string> columns_;
  std::size_t measureColumns_ = 0;
  SweepSettings settings_;
};

}  // namespace

std::unique_ptr<SweepFileReader> openSweepCsv(const std::string& path,
                                              std::optional<LabModel> unnamedModel) {
  return std::make_unique<CsvReader>(path, unnamedModel);
}

}  // namespace pendula::lab

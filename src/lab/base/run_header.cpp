// Reading the comment lines of a collect CSV: "# pendula VERSION collect" first, then one
// "# key value" a line. Values are checked as the options that made them were.
#include "lab/base/run_header.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string_view>

#include "lab/base/lab_errors.h"
#include "lab/base/model_input_fields.h"

namespace pendula::lab {
namespace {

// Turns the leading '#' lines of a file into a RunHeader, or into an error with its line number.
// readRunHeader collects the lines under limits on length and count and hands them to
// parseRunHeader, which recognises the first line, splits the others into key and value and passes
// each pair to checkValue. That function both judges a value and stores the model, integrator and
// model inputs in their typed fields, while the raw text of each accepted key goes into values.
// The first problem ends the reading, and the result then carries no header.
constexpr std::size_t kMaxCommentLength = 4096;

// `text` read whole as a finite double, or nothing.
std::optional<double> numberOf(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so "1.5x" is refused by ptr != end. It
  // also reads "inf" and "nan", which isfinite turns away.
  if (text.empty() || error != std::errc() || ptr != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// `text` read whole as a count from `lowest` up to kMaxCount, or nothing.
std::optional<std::int64_t> countOf(const std::string& text, std::int64_t lowest) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  // A number too large for 64 bits comes back as an error code, so it is refused like any other
  // bad text.
  if (text.empty() || error != std::errc() || ptr != end || value < lowest || value > kMaxCount) {
    return std::nullopt;
  }
  return value;
}

const ModelInputField* fieldNamed(const std::string& key) {
  for (const ModelInputField& field : kModelInputFields) {
    if (key == field.name) return &field;
  }
  return nullptr;
}

// What is wrong with the value of `key`, or "" when it is good (or the key unknown).
std::string checkValue(const std::string& key, const std::string& text, RunHeader& header) {
  const auto refused = [&](const std::string& accepted) {
    return key + " " + inQuotes(text) + " is not " + accepted;
  };
  if (key == "model") {
    header.model = labModelNamed(text);
    return header.model ? "" : refused("program or ode");
  }
  if (key == "integrator") {
    const bool word = !text.empty() && text.find_first_of(" \t") == std::string::npos;
    if (word) header.integrator = text;
    return word ? "" : refused("the name of an integrator");
  }
  if (const ModelInputField* field = fieldNamed(key)) {
    const std::optional<double> value = numberOf(text);
    // The range is the one held by the field's table entry, and the refusal describes that same
    // range.
    if (!value || !acceptsValue(*value, field->range)) return refused(describeOde(field->range));
    header.inputs[key] = *value;
    return "";
  }
  if (key == "tolerance") {
    const std::optional<double> value = numberOf(text);
    // Tolerance, section, ignore and every are only checked here; their text is kept in values by
    // the caller, not in inputs.
    return value && *value > 0 ? "" : refused("a number above 0");
  }
  if (key == "section") return numberOf(text) ? "" : refused("a finite number");
  if (key == "ignore") return countOf(text, 0) ? "" : refused("a whole number from 0");
  if (key == "every") return countOf(text, 1) ? "" : refused("a whole number from 1");
  return "";
}

}  // namespace

RunHeaderResult parseRunHeader(const std::vector<std::string>& commentLines,
                               std::size_t firstLine) {
  RunHeaderResult result;
  if (commentLines.empty()) return result;
  // "# pendula VERSION collect"
  const std::string& first = commentLines.front();
  constexpr std::string_view start = "# pendula ";
  constexpr std::string_view end = " collect";
  // The strict length test demands at least one character of version. "# pendula collect" has 17
  // characters, fewer than the 10 + 8 of the two parts, so they would overlap on one space and the
  // length passed to substr would wrap round.
  if (first.size() <= start.size() + end.size() || first.compare(0, start.size(), start) != 0 ||
      first.compare(first.size() - end.size(), end.size(), end) != 0) {
    return result;
  }
  RunHeader header;
  header.version = first.substr(start.size(), first.size() - start.size() - end.size());
  for (std::size_t i = 1; i < commentLines.size(); ++i) {
    std::string_view line = commentLines[i];
    // Needs a line that is not empty, as remove_prefix on an empty view is undefined;
    // readRunHeader passes only lines that begin with '#'.
    line.remove_prefix(1);  // the '#'
    const std::size_t keyStart = line.find_first_not_of(' ');
    if (keyStart == std::string_view::npos) continue;  // an empty comment
    line.remove_prefix(keyStart);
    const std::size_t space = line.find(' ');
    // With no space in the line, substr takes all of it as the key and the value stays empty.
    const std::string key(line.substr(0, space));
    std::string value;
    if (space != std::string_view::npos) {
      std::string_view rest = line.substr(space);
      const std::size_t valueStart = rest.find_first_not_of(' ');
      const std::size_t valueEnd = rest.find_last_not_of(' ');
      if (valueStart != std::string_view::npos) {
        // Only the outer spaces go: "# step-size  0.01 " gives the key "step-size" and the value
        // "0.01", while spaces inside a value remain.
        value = std::string(rest.substr(valueStart, valueEnd - valueStart + 1));
      }
    }
    const std::size_t lineNumber = firstLine + i;
    // Tested before checkValue, which would otherwise overwrite the typed field of the first
    // mention. Unknown keys may not repeat either.
    if (header.values.count(key) != 0) {
      result.error = key + " is named twice in the header";
      result.errorLine = lineNumber;
      return result;
    }
    if (std::string problem = checkValue(key, value, header); !problem.empty()) {
      result.error = std::move(problem);
      result.errorLine = lineNumber;
      return result;
    }
    header.values[key] = value;
    header.lineOf[key] = lineNumber;
  }
  result.header = std::move(header);
  return result;
}

RunHeaderResult readRunHeader(const std::string& path) {
  RunHeaderResult result;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.error = fileProblem(path, "read", errno != 0 ? errno : EIO);
    return result;
  }
  std::vector<std::string> lines;
  std::string line;
  // Peeking leaves the first character of the header row unread, and at the end of the file it
  // matches no '#', so the loop ends there too.
  while (in.peek() == '#') {
    line.clear();
    char c = 0;
    while (in.get(c) && c != '\n') {
      // Tested before the append, so 4096 characters pass and the next one fails; a file without
      // line ends cannot fill the memory.
      if (line.size() == kMaxCommentLength) {
        result.error = "the line is longer than " + std::to_string(kMaxCommentLength) +
                       " characters: not a file of Pendula";
        // The current line is not in lines yet, hence the 1 added.
        result.errorLine = lines.size() + 1;
        return result;
      }
      line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (lines.size() > kMaxHeaderLines) {
      result.error =
          "more than " + std::to_string(kMaxHeaderLines) + " comment lines: not a CSV of collect";
      result.errorLine = lines.size();
      return result;
    }
  }
  // Reaching the end of the file is normal here; only a real read failure sets bad.
  if (in.bad()) {
    result.error = fileProblem(path, "read", errno != 0 ? errno : EIO);
    return result;
  }
  return parseRunHeader(lines, 1);
}

}  // namespace pendula::lab

// A sweep's CSV without the "#" lines that name its run: the header row and the rows.
#pragma once

#include <string>

namespace pendula::lab::testing {

// The text after the "#" lines at the start of `csv`.
inline std::string withoutRunLines(const std::string& csv) {
  std::size_t at = 0;
  while (at < csv.size() && csv[at] == '#') {
    const std::size_t end = csv.find('\n', at);
    if (end == std::string::npos) return "";
    at = end + 1;
  }
  return csv.substr(at);
}

// The motion of a range column as the CSV writes it: 0 oscillating, 1 rotating.
inline std::string motionField(bool rotating) { return rotating ? "1" : "0"; }

}  // namespace pendula::lab::testing

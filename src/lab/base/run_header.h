// The comment lines that start a CSV of `collect`: the program that wrote it, the model
// and integrator, and every input of the run by its option name, one "# key value" a
// line before the header row. This is the one reader of them.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lab/base/lab_model.h"

namespace pendula::lab {

struct RunHeader {
  std::string version;            // of the pendula that wrote the file
  std::optional<LabModel> model;  // when the header names it
  std::string integrator;         // "rk4", "dopri5", ...; empty when not named
  // The model inputs the header names ("drive-amplitude", "step-size", ...), read to
  // the nearest double and within the range their option accepts.
  std::map<std::string, double> inputs;
  // Every line's text after its key, as written, and the file line it stands on;
  // keys this reader does not know are kept here and otherwise ignored.
  std::map<std::string, std::string> values;
  std::map<std::string, std::size_t> lineOf;
};

struct RunHeaderResult {
  std::optional<RunHeader> header;  // nothing when the lines are no header of collect
  std::string error;                // what is wrong with a header's value, or empty
  std::size_t errorLine = 0;        // the file line of that value
};

// The header in `commentLines`, the lines starting with '#' at the start of a file, in
// order and without their line ends, the first of them being line `firstLine`. They
// make a header when the first reads "# pendula VERSION collect"; other comment lines
// give nothing and no error. A model or integrator that is no name, or a model input,
// tolerance or count that is no number of its range, is an error naming the line.
RunHeaderResult parseRunHeader(const std::vector<std::string>& commentLines,
                               std::size_t firstLine = 1);

// The most comment lines read before the header row; a file with more is no CSV of
// collect.
inline constexpr std::size_t kMaxHeaderLines = 256;

// The header of the file at `path`: its leading comment lines, read as parseRunHeader
// reads them. A file that cannot be read, or has more than kMaxHeaderLines comment lines
// or one longer than 4096 characters, is an error too (errorLine 0 when it is the
// file's, not a line's).
RunHeaderResult readRunHeader(const std::string& path);

}  // namespace pendula::lab

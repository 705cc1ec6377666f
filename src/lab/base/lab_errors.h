// The ways a batch run of the lab ends badly, each with its exit status and one line.
#pragma once

#include <stdexcept>
#include <string>

namespace pendula::lab {

inline constexpr int kLabOk = 0;
inline constexpr int kLabIoFailure = 1;  // a file could not be read or written
inline constexpr int kLabUsage = 2;      // a bad option or value: nothing was written
inline constexpr int kLabOverflow = 4;   // the model overflowed the float range

// A command line the lab cannot obey; the message names the option, value and range.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A file that could not be opened, written, read or renamed; the message names it.
struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The model left the float range; the message names the step, the time and the quantity.
struct OverflowError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// SIGINT or SIGTERM arrived during the run.
struct StopRequested {
  int signal;
};

// "name": errno text, for the messages about files.
std::string fileProblem(const std::string& path, const std::string& doing, int error);

// A value quoted for a one-line message: bytes outside printable ASCII as \xNN.
std::string inQuotes(const std::string& value);

}  // namespace pendula::lab

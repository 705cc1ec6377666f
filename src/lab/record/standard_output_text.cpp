// Standard output as a run's output.
#include "lab/record/standard_output_text.h"

#include <cerrno>
#include <cstring>

#include "lab/base/lab_errors.h"
#include "lab/base/stop_signals.h"
#include "services/files/standard_output.h"

namespace pendula::lab {

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

StandardOutputText::StandardOutputText() { buffer_.reserve(kBufferSize + 256); }

void StandardOutputText::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) flush();
}

void StandardOutputText::flush() {
  account(buffer_);
  const int error = writeStandardOutput(buffer_, stopRequested);
  buffer_.clear();
  if (error == EINTR) checkStop();
  if (error != 0)
    throw FileError(std::string("cannot write to standard output: ") + std::strerror(error));
}

void StandardOutputText::finish() {
  flush();
  seal();
}

}  // namespace pendula::lab

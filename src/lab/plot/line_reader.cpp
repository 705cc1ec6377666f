// Lines from a block buffer: each line is a view into the buffer, valid until the next.
#include "lab/plot/line_reader.h"

#include <cerrno>
#include <cstring>

namespace pendula::lab {
namespace {

std::string_view trimCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

LineReader::LineReader(std::FILE* file, bool (*interrupted)())
    : file_(file), interrupted_(interrupted), buffer_(1 << 20) {}

std::optional<std::string_view> LineReader::next() {
  if (stopped) return std::nullopt;
  if (interrupted_ != nullptr && (lineNumber_ & 0xffff) == 0xffff && interrupted_()) {
    stopped = true;
    return std::nullopt;
  }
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
    if (atEnd_ || stopped) {
      if (stopped || start_ == filled_) return std::nullopt;
      std::string_view line(begin, end - begin);
      start_ = filled_;
      ++lineNumber_;
      return trimCarriageReturn(line);
    }
    refill();
  }
}

void LineReader::refill() {
  std::memmove(buffer_.data(), buffer_.data() + start_, filled_ - start_);
  filled_ -= start_;
  start_ = 0;
  for (;;) {
    // A stop asked for between two reads ends the reading before it waits on a pipe.
    if (interrupted_ != nullptr && interrupted_()) {
      stopped = true;
      return;
    }
    errno = 0;
    const std::size_t got =
        std::fread(buffer_.data() + filled_, 1, buffer_.size() - filled_, file_);
    filled_ += got;
    if (std::ferror(file_)) {
      const int error = errno;
      std::clearerr(file_);
      // A signal that interrupted a read of a pipe: go on reading, unless it asked the
      // program to stop.
      if (error == EINTR) {
        if (interrupted_ != nullptr && interrupted_()) {
          stopped = true;
          return;
        }
        if (got > 0) return;
        continue;
      }
      atEnd_ = true;
      failed = true;
      failure = error;
      return;
    }
    if (got == 0) atEnd_ = true;
    return;
  }
}

}  // namespace pendula::lab

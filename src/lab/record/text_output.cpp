// Output files of the lab through the atomic writer, and their comparison for verify.
#include "lab/record/text_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lab/base/lab_errors.h"
#include "lab/base/stop_signals.h"

namespace pendula::lab {

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

FileOutput::FileOutput(std::string path) : path_(std::move(path)) {
  if (const int error = file_.open(path_); error != 0) {
    throw FileError(fileProblem(path_, "write", error));
  }
  buffer_.reserve(kBufferSize + 256);
}

void FileOutput::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) flush();
}

void FileOutput::flush() {
  account(buffer_);
  const int error = file_.write(buffer_, stopRequested);
  buffer_.clear();
  if (error == EINTR) checkStop();
  if (error != 0) throw FileError(fileProblem(path_, "write", error));
}

void FileOutput::finish() {
  flush();
  seal();
}

void FileOutput::commit() {
  if (const int error = file_.commit(); error != 0) {
    throw FileError(fileProblem(path_, "write", error));
  }
}

int FileOutput::checkBeforeCommit() const {
  if (!file_.isOpen()) return EBADF;
  if (file_.isDirect()) return 0;
  struct stat info {};
  if (::lstat(file_.temporaryPath().c_str(), &info) != 0) return errno;
  const std::string& target = file_.finalPath();
  if (::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return EISDIR;
  const std::size_t slash = target.rfind('/');
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  if (::access(directory.c_str(), W_OK | X_OK) != 0) return errno;
  return 0;
}

CompareOutput::CompareOutput(std::string shownName, const std::string& path)
    : shownName_(std::move(shownName)), file_(path) {
  missing_ = !file_.open();
}

int CompareOutput::nextFileByte() {
  if (missing_ || fileEnded_) return EOF;
  if (at_ == buffer_.size()) {
    buffer_.resize(kBufferSize);
    buffer_.resize(file_.read(buffer_.data(), buffer_.size()));
    at_ = 0;
    if (buffer_.empty()) {
      fileEnded_ = true;
      return EOF;
    }
  }
  return static_cast<unsigned char>(buffer_[at_++]);
}

void CompareOutput::keepFoundLine(int first) {
  // Read only as far as the message shows, however long the line goes on.
  for (int c = first; c != EOF && c != '\n' && !foundLine_.cut(); c = nextFileByte()) {
    foundLine_.add(static_cast<char>(c));
  }
}

void CompareOutput::write(std::string_view bytes) {
  account(bytes);
  if (missing_ || expectedDone_) return;
  for (const char c : bytes) {
    if (differs_) {
      // Only the rest of the run's differing line is still wanted, as far as it is shown.
      if (c == '\n' || expectedLine_.cut()) {
        expectedDone_ = true;
        return;
      }
      expectedLine_.add(c);
      continue;
    }
    const int found = nextFileByte();
    if (found != static_cast<unsigned char>(c)) {
      differs_ = true;
      fileShort_ = found == EOF;
      differingLine_ = line_;
      keepFoundLine(found);
      if (c == '\n') {
        expectedDone_ = true;
        return;
      }
      expectedLine_.add(c);
      continue;
    }
    if (c == '\n') {
      ++line_;
      expectedLine_.clear();
      foundLine_.clear();
    } else {
      expectedLine_.add(c);
      foundLine_.add(c);
    }
  }
}

void CompareOutput::finish() {
  seal();
  if (missing_ || differs_) return;
  // The run is complete: a file that goes on differs in the line after the last one.
  const int more = nextFileByte();
  if (more == EOF) return;
  differs_ = true;
  runEnded_ = true;
  differingLine_ = line_;
  keepFoundLine(more);
}

}  // namespace pendula::lab

// Numbered files over POSIX files. Host failures are mapped onto the run-time error
// codes; output is buffered in memory and written through the atomic writer, every
// write, sync and rename checked; an input file is read whole when it is opened.
#include "services/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "services/files/atomic_output.h"
#include "services/runtime/end_request.h"
#include "services/runtime/errors.h"
#include "services/runtime/number_forms.h"

namespace pendula {

struct FileTable::OpenFile {
  FileMode mode = FileMode::Input;
  AtomicOutput output;   // closed for input files, and once an output file failed
  bool failed = false;   // a write failed and was reported: nothing more is written
  std::string pending;   // output not yet written
  int zoneOffset = 0;    // output column within the current print zone, from 0
  std::string contents;  // the whole input file
  std::size_t position = 0;
};

namespace {

constexpr std::size_t kOutputBufferSize = 64 * 1024;
// The program's input files are a line or two; the cap keeps a device or a huge file
// from eating the memory.
constexpr std::size_t kInputLimit = 16 * 1024 * 1024;

constexpr int kBadFileNameOrNumber = 52;
constexpr int kFileNotFound = 53;
constexpr int kBadFileMode = 54;
constexpr int kFileAlreadyOpen = 55;
constexpr int kDeviceIoError = 57;
constexpr int kDiskFull = 61;
constexpr int kInputPastEnd = 62;
constexpr int kBadFileName = 64;
constexpr int kTooManyFiles = 67;
constexpr int kPathFileAccess = 75;
constexpr int kPathNotFound = 76;

bool parentDirectoryExists(const std::string& name) {
  const auto slash = name.rfind('/');
  const std::string parent = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : name.substr(0, slash);
  struct stat info {};
  return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int inputOpenError(int error, const std::string& name) {
  switch (error) {
    case ENOENT:
      return parentDirectoryExists(name) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case ENAMETOOLONG:
      return kBadFileName;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    default:  // EACCES, EPERM, EROFS, EISDIR, ELOOP and the rest
      return kPathFileAccess;
  }
}

int outputOpenError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return kPathNotFound;
    case ENAMETOOLONG:
      return kBadFileName;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    case EIO:
      return kDeviceIoError;
    default:  // EISDIR, EACCES, EPERM, EROFS, ETXTBSY, ENXIO (a FIFO without reader), ...
      return kPathFileAccess;
  }
}

// A file that can grow no further (the file-size limit) is a full disk for the user;
// everything else, a reader that went away included, is a device fault.
int transferError(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG ? kDiskFull : kDeviceIoError;
}

// Reads the whole of `fd`, up to the cap. A FIFO or device opened without blocking
// ends where it has nothing more to give. Returns 0 or an error code.
int readAll(int fd, std::string& contents) {
  char chunk[64 * 1024];
  while (contents.size() < kInputLimit) {
    const std::size_t wanted = std::min(sizeof chunk, kInputLimit - contents.size());
    const ssize_t got = ::read(fd, chunk, wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      return errno == EISDIR ? kPathFileAccess : kDeviceIoError;
    }
    if (got == 0) return 0;
    contents.append(chunk, static_cast<std::size_t>(got));
  }
  return 0;
}

bool isBlankOrLineEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool endsItem(char c) { return c == ',' || c == ' ' || c == '\r' || c == '\n'; }

}  // namespace

int FileTable::flush(OpenFile& file) {
  if (file.failed) {
    file.pending.clear();
    return 0;
  }
  const int error = file.output.write(file.pending, endRequested);
  file.pending.clear();
  if (error == 0) return 0;
  // The temporary file goes at once; the file under the name stays as it was.
  file.output.abandon();
  file.failed = true;
  return error == EINTR ? kEndRequested : transferError(error);
}

int FileTable::finish(OpenFile& file) {
  if (file.mode != FileMode::Output || file.failed) return 0;
  if (const int error = flush(file); error != 0) return error;
  if (const int error = file.output.commit(); error != 0) return transferError(error);
  return 0;
}

FileTable::FileTable() = default;

FileTable::~FileTable() { closeAllQuietly(); }

void FileTable::openFile(const std::string& name, int number, FileMode mode) {
  if (number < 1 || number > 255) raiseError(kBadFileNameOrNumber);
  if (isOpen(number)) raiseError(kFileAlreadyOpen);
  if (name.empty() || name.find('\0') != std::string::npos) raiseError(kBadFileName);

  auto file = std::make_unique<OpenFile>();
  file->mode = mode;
  // O_NONBLOCK keeps a FIFO or a device from hanging the open (and the read of input).
  if (mode == FileMode::Input) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) raiseError(inputOpenError(errno, name));
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0) {
      error = kDeviceIoError;
    } else if (S_ISDIR(info.st_mode)) {
      error = kPathFileAccess;
    } else {
      error = readAll(fd, file->contents);
    }
    ::close(fd);
    if (error != 0) raiseError(error);
  } else {
    // The temporary file beside the name proves that the name can be written; a FIFO
    // stays non-blocking, so a write to it keeps watching for the end request.
    if (const int error = file->output.open(name); error != 0) {
      raiseError(outputOpenError(error));
    }
  }
  files_.emplace(number, std::move(file));
}

FileTable::OpenFile& FileTable::require(int number, FileMode mode) {
  const auto found = files_.find(number);
  if (found == files_.end()) raiseError(kBadFileNameOrNumber);
  if (found->second->mode != mode) raiseError(kBadFileMode);
  return *found->second;
}

void FileTable::printItem(int number, std::string_view text, After after) {
  OpenFile& file = require(number, FileMode::Output);
  file.pending.append(text);
  for (const char c : text) {
    file.zoneOffset = (c == '\r' || c == '\n') ? 0 : (file.zoneOffset + 1) % kZoneWidth;
  }
  switch (after) {
    case After::Nothing:
      break;
    case After::NextZone:
      // Always on to the start of the following zone; a file has no line width.
      file.pending.append(static_cast<std::size_t>(kZoneWidth - file.zoneOffset), ' ');
      file.zoneOffset = 0;
      break;
    case After::LineEnd:
      file.pending.append("\r\n");
      file.zoneOffset = 0;
      break;
  }
  if (file.pending.size() >= kOutputBufferSize) raiseFailure(flush(file));
}

void FileTable::printItem(int number, float value, After after) {
  printItem(number, printedForm(value), after);
}

float FileTable::readNumber(int number) {
  OpenFile& file = require(number, FileMode::Input);
  const std::string& text = file.contents;
  std::size_t& at = file.position;
  while (at < text.size() && isBlankOrLineEnd(text[at])) ++at;
  if (at >= text.size()) raiseError(kInputPastEnd);
  const std::size_t start = at;
  while (at < text.size() && !endsItem(text[at])) ++at;
  const std::string_view item(text.data() + start, at - start);
  // The separator after the item is used up: blanks, then one comma or one line end.
  while (at < text.size() && text[at] == ' ') ++at;
  if (at < text.size()) {
    if (text[at] == ',' || text[at] == '\n') {
      ++at;
    } else if (text[at] == '\r') {
      ++at;
      if (at < text.size() && text[at] == '\n') ++at;
    }
  }
  return storeSingle(textToNumber(item));
}

void FileTable::closeAllFiles() {
  // The table is emptied first, so every file is closed even when one of them fails.
  auto closing = std::move(files_);
  files_.clear();
  int firstError = 0;
  bool endRequest = false;
  for (auto& [number, file] : closing) {
    const int error = finish(*file);
    if (error == kEndRequested) {
      endRequest = true;
    } else if (firstError == 0) {
      firstError = error;
    }
  }
  raiseFailure(endRequest ? kEndRequested : firstError);
}

void FileTable::closeAllQuietly() {
  auto closing = std::move(files_);
  files_.clear();
  for (auto& [number, file] : closing) file->output.abandon();
}

void FileTable::raiseFailure(int error) {
  if (error == kEndRequested) throw ProgramEnd{};
  if (error != 0) raiseError(error);
}

}  // namespace pendula

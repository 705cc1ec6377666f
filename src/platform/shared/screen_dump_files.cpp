// Screen dumps to numbered image files in the current directory.
#include "platform/shared/screen_dump_files.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "platform/shared/screen_image.h"
#include "services/frontend.h"

namespace pendula {
namespace {

// Finds a free number, has writePng or writePdf make the file, and passes the outcome to report.
// No counter is kept: each dump probes the directory again from 001, so files added or removed in
// between are taken into account. report writes to the log first and then to the front-end's
// notice, if there is a front-end.
constexpr int kLastNumber = 999;  // three digits

// pendula-001.png, pendula-002.pdf, ...
std::string dumpName(int number, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "pendula-%03d.%s", number, extension);
  return name;
}

// symlink_status does not follow links, so a dangling link also counts as taken. The error_code
// overload keeps a failed lookup from throwing; such a name counts as free.
bool taken(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace

FileScreenDumper::FileScreenDumper(std::filesystem::path directory, std::ostream* log,
                                   Frontend* frontend)
    : directory_(std::move(directory)),
      log_(log != nullptr ? log : &std::cerr),
      frontend_(frontend) {}

void FileScreenDumper::report(const std::string& logLine, const std::string& noticeText) {
  *log_ << "Pendula: " << logLine << "\n";
  log_->flush();
  if (frontend_ != nullptr) frontend_->notice(noticeText);
}

void FileScreenDumper::dump(const Screen& screen, DumpKind kind) {
  try {
    const char* extension = kind == DumpKind::DotMatrix ? "png" : "pdf";
    int number = 1;
    // Both names must be free: with 001.png and 002.pdf present, the next dump of either kind is
    // 003.
    while (number <= kLastNumber && (taken(directory_ / dumpName(number, "png")) ||
                                     taken(directory_ / dumpName(number, "pdf")))) {
      ++number;
    }
    if (number > kLastNumber) {
      const std::string range = "pendula-001 to pendula-999";
      report("screen not written: " + range + " all exist",
             "screen not saved: " + range + " all exist");
      return;
    }
    // The notice shows only this short name, while the log gets the path with the directory.
    const std::string name = dumpName(number, extension);
    const std::string target = (directory_ / name).string();
    std::string reason;
    const bool written = kind == DumpKind::DotMatrix
                             ? writePng(screen, target, &reason, PngShape::Shown)
                             : writePdf(screen, target, &reason);
    if (written) {
      report("screen written to " + target, "saved " + name);
    } else {
      report("screen not written to " + target + ": " + reason, name + " not saved: " + reason);
    }
  } catch (...) {
    // A dump is a convenience: whatever goes wrong, the program goes on.
    try {
      *log_ << "Pendula: screen not written\n";
    } catch (...) {
    }
  }
}

}  // namespace pendula

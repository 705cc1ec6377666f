// Screen dumps to numbered image files in the current directory.
#include "platform/screen_dump_files.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "platform/screen_image.h"

namespace pendula {
namespace {

constexpr int kLastNumber = 999;  // three digits

// pendula-001.png, pendula-002.png, ...
std::string dumpName(int number, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "pendula-%03d.%s", number, extension);
  return name;
}

}  // namespace

FileScreenDumper::FileScreenDumper(std::filesystem::path directory, std::ostream* log)
    : directory_(std::move(directory)), log_(log != nullptr ? log : &std::cerr) {}

void FileScreenDumper::dump(const Screen& screen, DumpKind kind) {
  try {
    const char* extension = kind == DumpKind::DotMatrix ? "png" : "pdf";
    std::filesystem::path target;
    for (int number = 1; number <= kLastNumber && target.empty(); ++number) {
      std::filesystem::path candidate = directory_ / dumpName(number, extension);
      std::error_code error;
      if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, error))) {
        target = std::move(candidate);
      }
    }
    if (target.empty()) {
      *log_ << "Pendula: screen not written: " << dumpName(1, extension) << " to "
            << dumpName(kLastNumber, extension) << " all exist\n";
      return;
    }
    std::string reason;
    const bool written = kind == DumpKind::DotMatrix ? writePng(screen, target.string(), &reason)
                                                     : writePdf(screen, target.string(), &reason);
    if (written) {
      *log_ << "Pendula: screen written to " << target.string() << "\n";
    } else {
      *log_ << "Pendula: screen not written to " << target.string() << ": " << reason << "\n";
    }
    log_->flush();
  } catch (...) {
    // A dump is a convenience: whatever goes wrong, the program goes on.
    try {
      *log_ << "Pendula: screen not written\n";
    } catch (...) {
    }
  }
}

}  // namespace pendula

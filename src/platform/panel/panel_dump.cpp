// The panel's section points streamed to a file or standard output.
#include "platform/panel/panel_dump.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "lab/measures/csv_rows.h"

namespace pendula {

namespace {

// Writes all of `bytes` to standard output; 0 or the errno of the failure.
int writeStandardOutput(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : EIO;
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace

PanelDump::PanelDump(std::string path) : path_(std::move(path)) {
  if (!wanted()) return;
  buffer_.reserve(kBufferBytes + 4096);
  start();
}

void PanelDump::start() {
  if (path_ != kStandardOutput) failure_ = file_.open(path_);
  buffer_ = lab::kCsvHeader;
  rowsSinceHeader_ = false;
}

void PanelDump::restarted() {
  if (!wanted() || !rowsSinceHeader_ || failure_ != 0 || finished_) return;
  if (path_ == kStandardOutput) {
    flush();
  } else {
    buffer_.clear();
    file_.abandon();
  }
  start();
}

void PanelDump::add(const std::vector<lab::SectionCrossing>& points) {
  if (!wanted() || failure_ != 0 || finished_) return;
  for (const lab::SectionCrossing& p : points) {
    lab::appendCsvRow(buffer_, p.step, p.time, p.rightAngle, p.rightVelocity, p.leftAngle,
                      p.leftVelocity);
    rowsSinceHeader_ = true;
    if (buffer_.size() >= kBufferBytes) flush();
  }
}

void PanelDump::flush() {
  if (!wanted() || failure_ != 0 || buffer_.empty()) return;
  failure_ = path_ == kStandardOutput ? writeStandardOutput(buffer_) : file_.write(buffer_);
  buffer_.clear();
}

bool PanelDump::finish(std::string* error) {
  if (finished_) return failure_ == 0;
  finished_ = true;
  flush();
  if (failure_ == 0 && path_ != kStandardOutput) failure_ = file_.commit();
  if (failure_ == 0) return true;
  file_.abandon();
  if (error) *error = std::strerror(failure_);
  return false;
}

void finishPanelDump(PanelDump& dump) {
  if (!dump.wanted()) return;
  std::string error;
  if (!dump.finish(&error)) {
    const std::string where =
        dump.path() == PanelDump::kStandardOutput ? std::string("to standard output") : dump.path();
    std::cerr << "Pendula: cannot write the panel dump " << where << ": " << error << std::endl;
  }
}

}  // namespace pendula

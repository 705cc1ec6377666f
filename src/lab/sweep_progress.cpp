// Drawing and clearing a sweep's progress line.
#include "lab/sweep_progress.h"

namespace pendula::lab {

namespace {

constexpr std::chrono::milliseconds kQuietStart{500};
constexpr std::chrono::milliseconds kRedrawEvery{200};

// "81.3 M", "950 k", "12" of a rate.
std::string scaled(double rate) {
  char text[32];
  if (rate >= 1e9) {
    std::snprintf(text, sizeof text, "%.3g G", rate / 1e9);
  } else if (rate >= 1e6) {
    std::snprintf(text, sizeof text, "%.3g M", rate / 1e6);
  } else if (rate >= 1e3) {
    std::snprintf(text, sizeof text, "%.3g k", rate / 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.3g", rate);
  }
  return text;
}

}  // namespace

std::string sweepProgressText(std::int64_t done, std::int64_t total, std::int64_t stepsPerPoint,
                              double elapsedSeconds) {
  std::string text = "sweep: " + std::to_string(done) + " / " + std::to_string(total) + " points";
  const double rate = elapsedSeconds > 0 ? static_cast<double>(done) / elapsedSeconds : 0;
  if (rate <= 0) return text;
  text += ", " + (stepsPerPoint > 0 ? scaled(rate * static_cast<double>(stepsPerPoint)) + " steps/s"
                                    : scaled(rate) + " points/s");
  const long long left = static_cast<long long>(static_cast<double>(total - done) / rate + 0.5);
  char clock[48];
  if (left >= 3600) {
    std::snprintf(clock, sizeof clock, ", %lld:%02lld:%02lld left", left / 3600, left / 60 % 60,
                  left % 60);
  } else {
    std::snprintf(clock, sizeof clock, ", %lld:%02lld left", left / 60, left % 60);
  }
  return text + clock;
}

SweepProgress::SweepProgress(std::int64_t total, std::int64_t stepsPerPoint, std::int64_t already,
                             bool enabled, std::FILE* out)
    : total_(total),
      stepsPerPoint_(stepsPerPoint),
      already_(already),
      enabled_(enabled),
      out_(out),
      start_(Clock::now()),
      lastDrawn_(start_) {}

SweepProgress::~SweepProgress() { clear(); }

void SweepProgress::pointsDone(std::int64_t done) {
  if (!enabled_) return;
  const auto now = Clock::now();
  if (now - start_ < kQuietStart || now - lastDrawn_ < kRedrawEvery) return;
  lastDrawn_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // The rate counts only this run's points; the total and the time left count all.
  const std::string line =
      sweepProgressText(done - already_, total_ - already_, stepsPerPoint_, elapsed);
  const std::string shown = "sweep: " + std::to_string(done) + " / " + std::to_string(total_) +
                            line.substr(line.find(" points"));
  std::fprintf(out_, "\r%s\x1b[K", shown.c_str());
  std::fflush(out_);
  shown_ = true;
}

void SweepProgress::clear() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", out_);
  std::fflush(out_);
  shown_ = false;
}

}  // namespace pendula::lab

// The measuring figures of a front-end, written as plain lines.
#include "platform/shared/frontend_stats.h"

#include <cstdlib>

namespace pendula {

namespace {

double millisecondsBetween(FrontendStats::Clock::time_point from,
                           FrontendStats::Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

FrontendStats::FrontendStats(std::string name) : name_(std::move(name)) {
  const char* target = std::getenv("PENDULA_STATS");
  if (target == nullptr || *target == '\0' || std::string(target) == "0") return;
  if (std::string(target) == "1") {
    out_ = stderr;
  } else {
    out_ = std::fopen(target, "a");
    ownsOut_ = out_ != nullptr;
  }
  start_ = secondStart_ = Clock::now();
}

FrontendStats::~FrontendStats() {
  report();
  if (ownsOut_) std::fclose(out_);
}

void FrontendStats::countPoll() {
  ++polls_;
  ++secondPolls_;
  // The clock is read once every 16 polls, so counting costs the polls next to nothing.
  if ((polls_ & 15) != 0) return;
  const Clock::time_point now = Clock::now();
  const double ms = millisecondsBetween(secondStart_, now);
  if (ms < 1000) return;
  std::fprintf(out_, "pendula stats %s: at %.1f s: %.1f pictures/s, %.1f polls/s\n", name_.c_str(),
               millisecondsBetween(start_, now) / 1000, secondPictures_ * 1000.0 / ms,
               secondPolls_ * 1000.0 / ms);
  std::fflush(out_);
  secondStart_ = now;
  secondPolls_ = secondPictures_ = 0;
}

void FrontendStats::countPicture(Clock::time_point when) {
  ++pictures_;
  ++secondPictures_;
  if (keyPending_) {
    keyPending_ = false;
    const double ms = millisecondsBetween(keyTime_, when);
    ++latencies_;
    latencySumMs_ += ms;
    if (ms > latencyMaxMs_) latencyMaxMs_ = ms;
    std::fprintf(out_, "pendula stats %s: key to picture %.2f ms\n", name_.c_str(), ms);
    std::fflush(out_);
  }
}

void FrontendStats::note(const std::string& text) {
  if (!out_) return;
  std::fprintf(out_, "pendula stats %s: %s\n", name_.c_str(), text.c_str());
  std::fflush(out_);
}

void FrontendStats::report() {
  if (!out_ || reported_) return;
  reported_ = true;
  const double seconds = millisecondsBetween(start_, Clock::now()) / 1000;
  std::fprintf(out_,
               "pendula stats %s: total %.1f s: %llu pictures (%.1f/s), %llu polls (%.1f/s); "
               "key to picture: %llu keys, mean %.1f ms, max %.1f ms\n",
               name_.c_str(), seconds, static_cast<unsigned long long>(pictures_),
               seconds > 0 ? pictures_ / seconds : 0.0, static_cast<unsigned long long>(polls_),
               seconds > 0 ? polls_ / seconds : 0.0, static_cast<unsigned long long>(latencies_),
               latencies_ ? latencySumMs_ / latencies_ : 0.0, latencyMaxMs_);
  std::fflush(out_);
}

}  // namespace pendula

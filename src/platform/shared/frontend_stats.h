// Figures for measuring a front-end, kept only when the environment variable
// PENDULA_STATS is set ("1" for standard error, anything else names a file to append
// to): pictures shown and polls per second, once a second and in total at the end, and
// the time from a key's arrival to the first picture shown after it.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace pendula {

class FrontendStats {
 public:
  using Clock = std::chrono::steady_clock;

  // `name` tells the front-end in the report ("window", "terminal").
  explicit FrontendStats(std::string name);
  ~FrontendStats();
  FrontendStats(const FrontendStats&) = delete;
  FrontendStats& operator=(const FrontendStats&) = delete;

  bool enabled() const { return out_ != nullptr; }

  // One keyboard poll; writes the line of the last second when one has passed.
  void polled() {
    if (out_) countPoll();
  }
  // A key was taken from the host at `when`.
  void keyArrived(Clock::time_point when) {
    if (out_ && !keyPending_) {
      keyPending_ = true;
      keyTime_ = when;
    }
  }
  // A changed picture was shown; the present returned at `when`.
  void pictureShown(Clock::time_point when) {
    if (out_) countPicture(when);
  }

  // A line of its own, e.g. which renderer the window uses.
  void note(const std::string& text);

  // Writes the totals; called once at shutdown.
  void report();

 private:
  void countPoll();
  void countPicture(Clock::time_point when);

  std::string name_;
  std::FILE* out_ = nullptr;
  bool ownsOut_ = false;
  Clock::time_point start_;
  Clock::time_point secondStart_;
  std::uint64_t polls_ = 0, pictures_ = 0;
  std::uint64_t secondPolls_ = 0, secondPictures_ = 0;
  bool keyPending_ = false;
  Clock::time_point keyTime_;
  std::uint64_t latencies_ = 0;
  double latencySumMs_ = 0, latencyMaxMs_ = 0;
  bool reported_ = false;
};

}  // namespace pendula

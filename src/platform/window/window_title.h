// The window's title: the program's title, and beside it what the emulated screen does
// not show: the progress of a data collection with the time left, fast forward, and
// a short notice (a screen dump's confirmation) for a few seconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "services/frontend.h"

namespace pendula {

// "5:12", "1:02:03": a whole number of seconds as the title shows time left.
std::string durationText(long long seconds);

class WindowTitle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kNoticeTime = std::chrono::seconds(4);
  // The progress is written again at most this often: a title change costs a round
  // trip to the display server, and passes come by the thousand when unpaced.
  static constexpr Clock::duration kRefreshInterval = std::chrono::milliseconds(250);

  void setProgramTitle(std::string utf8);
  void passCompleted(const PassReport& report, Clock::time_point now);
  void simulationRestarted();
  void setFastForward(bool on);
  void notice(std::string utf8, Clock::time_point now);

  // The whole title at `now`: "Pendula - collecting 1234 / 32000, 5:12 left - fast
  // forward - saved pendula-003.png", the parts that apply.
  std::string text(Clock::time_point now) const;

  // The title to set now, when it differs from the one last returned and is due (a
  // collection's count refreshes every kRefreshInterval; a start, an end, fast forward
  // and notices at once). Nothing when the title stays.
  std::optional<std::string> update(Clock::time_point now);

  bool collecting() const { return pointsToStore_ != 0; }

 private:
  struct Sample {
    Clock::time_point when;
    std::int32_t stepCount;
  };
  // Seconds until the collection ends at the recent pace; nothing before a pace is known.
  std::optional<long long> secondsLeft() const;

  std::string programTitle_ = "Pendula";
  std::int32_t stepCount_ = 0;
  std::int32_t pointsToStore_ = 0;
  std::deque<Sample> samples_;  // recent (time, step count) pairs of the collection
  bool fastForward_ = false;
  std::string notice_;
  Clock::time_point noticeEnd_{};
  bool urgent_ = true;  // something changed that the title shows at once
  std::string shown_;
  Clock::time_point shownAt_{};
};

}  // namespace pendula

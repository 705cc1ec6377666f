// The window's title: the collection's progress, fast forward and notices.
#include "platform/window/window_title.h"

#include <cmath>

namespace pendula {

namespace {

// The pace is taken over the last few seconds, so that it follows fast forward.
constexpr auto kPaceWindow = std::chrono::seconds(3);
constexpr auto kSampleInterval = std::chrono::milliseconds(100);
constexpr auto kShortestPace = std::chrono::milliseconds(200);

}  // namespace

std::string durationText(long long seconds) {
  if (seconds < 0) seconds = 0;
  const long long hours = seconds / 3600, minutes = seconds / 60 % 60, rest = seconds % 60;
  const auto twoDigits = [](long long value) {
    return std::string(value < 10 ? "0" : "") + std::to_string(value);
  };
  if (hours > 0) return std::to_string(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(rest);
  return std::to_string(minutes) + ":" + twoDigits(rest);
}

void WindowTitle::setProgramTitle(std::string utf8) {
  programTitle_ = std::move(utf8);
  urgent_ = true;
}

void WindowTitle::passCompleted(const PassReport& report, Clock::time_point now) {
  const std::int32_t running = report.stepCount < report.pointsToStore ? report.pointsToStore : 0;
  if (running != pointsToStore_) {
    // A collection starts or ends (or another begins): its pace starts afresh.
    samples_.clear();
    urgent_ = true;
  }
  // The last sample is stored: the collection is over while the save dialog asks.
  pointsToStore_ = running;
  stepCount_ = report.stepCount;
  if (pointsToStore_ == 0) return;
  if (samples_.empty() || now - samples_.back().when >= kSampleInterval) {
    samples_.push_back({now, stepCount_});
    while (samples_.size() > 2 && now - samples_[1].when >= kPaceWindow) samples_.pop_front();
  }
}

void WindowTitle::simulationRestarted() {
  if (pointsToStore_ != 0) urgent_ = true;
  pointsToStore_ = 0;
  samples_.clear();
}

void WindowTitle::setFastForward(bool on) {
  if (on == fastForward_) return;
  fastForward_ = on;
  samples_.clear();  // the pace changes
  urgent_ = true;
}

void WindowTitle::notice(std::string utf8, Clock::time_point now) {
  notice_ = std::move(utf8);
  noticeEnd_ = now + kNoticeTime;
  urgent_ = true;
}

std::optional<long long> WindowTitle::secondsLeft() const {
  if (samples_.size() < 2) return std::nullopt;
  const Sample& first = samples_.front();
  const Sample& last = samples_.back();
  const auto span = last.when - first.when;
  const std::int32_t steps = last.stepCount - first.stepCount;
  if (span < kShortestPace || steps <= 0) return std::nullopt;
  const double perSecond = steps / std::chrono::duration<double>(span).count();
  const double left = (pointsToStore_ - stepCount_) / perSecond;
  return static_cast<long long>(std::ceil(std::max(left, 0.0)));
}

std::string WindowTitle::text(Clock::time_point now) const {
  std::string title = programTitle_;
  if (pointsToStore_ != 0) {
    title += " - collecting " + std::to_string(stepCount_) + " / " + std::to_string(pointsToStore_);
    if (const std::optional<long long> left = secondsLeft()) {
      title += ", " + durationText(*left) + " left";
    }
  }
  if (fastForward_) title += " - fast forward";
  if (!notice_.empty() && now < noticeEnd_) title += " - " + notice_;
  return title;
}

std::optional<std::string> WindowTitle::update(Clock::time_point now) {
  if (!notice_.empty() && now >= noticeEnd_) {
    notice_.clear();
    urgent_ = true;
  }
  if (!urgent_ && (pointsToStore_ == 0 || now - shownAt_ < kRefreshInterval)) return std::nullopt;
  urgent_ = false;
  shownAt_ = now;
  std::string title = text(now);
  if (title == shown_) return std::nullopt;
  shown_ = title;
  return title;
}

}  // namespace pendula

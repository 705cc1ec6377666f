// The display-frame clock of the paced front-ends: after a picture is shown the run
// waits for the next display frame, either because the display's vertical sync already
// held the present back or, where there is none, by sleeping out the rest of the frame.
#pragma once

#include <chrono>

namespace pendula {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kDefaultPeriod =
      std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(16667));  // 60 Hz

  explicit FramePacer(Clock::duration period = kDefaultPeriod) : period_(period) {}

  void setPeriod(Clock::duration period) { period_ = period; }
  Clock::duration period() const { return period_; }

  // A paced picture was shown, the present returning at `now`. Returns the time until
  // which the caller sleeps: `now` itself when the present already waited for the
  // display (vertical sync), else the end of the current frame, so that pictures follow
  // each other no faster than one a period.
  Clock::time_point frameShown(Clock::time_point now);

  // Unpaced runs: a picture may be shown at `now` when a period has passed since the
  // last one; showing it is then noted with `shownUnpaced`.
  bool mayShowUnpaced(Clock::time_point now) const { return now - last_ >= period_; }
  void shownUnpaced(Clock::time_point now) { last_ = now; }

  // The end of the current frame: where an idle wait for the next frame stops.
  Clock::time_point nextFrame() const { return last_ + period_; }

 private:
  Clock::duration period_;
  Clock::time_point last_{};  // the start of the current frame
};

}  // namespace pendula

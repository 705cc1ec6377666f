// The display-frame clock: tells a present that waited for vertical sync from one that
// returned at once.
#include "platform/shared/frame_pacer.h"

namespace pendula {

FramePacer::Clock::time_point FramePacer::frameShown(Clock::time_point now) {
  const Clock::time_point due = last_ + period_;
  // A present that returns well before the frame is due did not wait for the display:
  // the frame's rest is slept. One that returns at or after it did (or the program was
  // busy for longer than a frame): the new frame starts now.
  if (now + period_ / 4 < due) {
    last_ = due;
    return due;
  }
  last_ = now;
  return now;
}

}  // namespace pendula

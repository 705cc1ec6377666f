// The frame clock: a present that did not wait for the display has the rest of its
// frame slept; one that waited (vertical sync) or came late starts the next frame.
#include <gtest/gtest.h>

#include "platform/shared/frame_pacer.h"

namespace pendula {
namespace {

using Clock = FramePacer::Clock;
using std::chrono::milliseconds;

TEST(FramePacer, SleepsOnlyWhereThePresentDidNotWait) {
  const auto period = milliseconds(16);
  FramePacer pacer(period);
  const Clock::time_point start = Clock::time_point{} + std::chrono::hours(1);
  // The first picture in a long while waits for nothing.
  EXPECT_EQ(pacer.frameShown(start), start);
  // Returned at once (no vertical sync): sleep to the end of the frame.
  EXPECT_EQ(pacer.frameShown(start + milliseconds(1)), start + period);
  EXPECT_EQ(pacer.nextFrame(), start + 2 * period);
  // The present itself waited for the display: no more sleeping.
  const Clock::time_point synced = start + 2 * period + milliseconds(1);
  EXPECT_EQ(pacer.frameShown(synced), synced);
  // Busy for longer than a frame: the next frame starts now.
  const Clock::time_point late = synced + 5 * period;
  EXPECT_EQ(pacer.frameShown(late), late);
}

TEST(FramePacer, UnpacedShowsAtMostOnceAPeriod) {
  FramePacer pacer(milliseconds(16));
  const Clock::time_point start = Clock::time_point{} + std::chrono::hours(1);
  EXPECT_TRUE(pacer.mayShowUnpaced(start));
  pacer.shownUnpaced(start);
  EXPECT_FALSE(pacer.mayShowUnpaced(start + milliseconds(15)));
  EXPECT_TRUE(pacer.mayShowUnpaced(start + milliseconds(16)));
}

}  // namespace
}  // namespace pendula

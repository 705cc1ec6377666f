// Tests of the window's title: a collection's progress with the time left at the
// recent pace, fast forward, notices that go after a few seconds, and how often the
// title is written.
#include <gtest/gtest.h>

#include "platform/window/window_title.h"

namespace pendula {
namespace {

using namespace std::chrono_literals;
using Clock = WindowTitle::Clock;

PassReport collectionPass(std::int32_t stepCount, std::int32_t pointsToStore) {
  PassReport report;
  report.stepCount = stepCount;
  report.pointsToStore = pointsToStore;
  return report;
}

TEST(WindowTitle, DurationsAreMinutesAndSeconds) {
  const struct {
    long long seconds;
    const char* text;
  } cases[] = {{0, "0:00"},     {9, "0:09"},       {312, "5:12"},
               {3599, "59:59"}, {3723, "1:02:03"}, {-4, "0:00"}};
  for (const auto& c : cases) EXPECT_EQ(durationText(c.seconds), c.text) << c.seconds;
}

TEST(WindowTitle, ACollectionShowsItsCountAndTheTimeLeftAtItsPace) {
  WindowTitle title;
  const Clock::time_point start{};
  EXPECT_EQ(title.update(start), "Pendula");
  title.passCompleted(collectionPass(1, 32000), start);
  // No pace yet: the count alone, at once.
  EXPECT_EQ(title.update(start), "Pendula - collecting 1 / 32000");
  // 60 steps a second for two seconds.
  for (int frame = 1; frame <= 120; ++frame) {
    title.passCompleted(collectionPass(1 + frame, 32000), start + frame * 1s / 60);
  }
  const Clock::time_point now = start + 2s;
  // (32000 - 121) / 60 = 531.3 s: 8:52 left.
  EXPECT_EQ(title.text(now), "Pendula - collecting 121 / 32000, 8:52 left");
  EXPECT_EQ(title.update(now), title.text(now));

  // Faster for the last few seconds: the estimate follows the recent pace.
  std::int32_t count = 121;
  Clock::time_point later = now;
  for (int tick = 1; tick <= 50; ++tick) {
    count += 600;  // 6000 steps a second
    later = now + tick * 100ms;
    title.passCompleted(collectionPass(count, 32000), later);
  }
  EXPECT_EQ(title.text(later), "Pendula - collecting 30121 / 32000, 0:01 left");

  // The last sample is stored (the save dialog comes next): the progress goes at once.
  title.passCompleted(collectionPass(32000, 32000), later + 1ms);
  EXPECT_FALSE(title.collecting());
  EXPECT_EQ(title.update(later + 1ms), "Pendula");
}

TEST(WindowTitle, TheCountIsWrittenAFewTimesASecondNotEveryPass) {
  WindowTitle title;
  Clock::time_point now{};
  title.passCompleted(collectionPass(1, 2000), now);
  ASSERT_TRUE(title.update(now));
  int written = 0;
  for (int pass = 2; pass <= 1000; ++pass) {
    now += 1ms;  // a thousand passes a second
    title.passCompleted(collectionPass(pass, 2000), now);
    written += title.update(now).has_value();
  }
  EXPECT_GE(written, 3);
  EXPECT_LE(written, 4);
}

TEST(WindowTitle, FastForwardAndNoticesShowAtOnceAndNoticesGo) {
  WindowTitle title;
  title.setProgramTitle("Pendula");
  Clock::time_point now{};
  EXPECT_EQ(title.update(now), "Pendula");
  title.setFastForward(true);
  EXPECT_EQ(title.update(now), "Pendula - fast forward");
  title.notice("saved pendula-003.png", now);
  EXPECT_EQ(title.update(now), "Pendula - fast forward - saved pendula-003.png");
  EXPECT_EQ(title.update(now + 1s), std::nullopt);
  EXPECT_EQ(title.update(now + WindowTitle::kNoticeTime), "Pendula - fast forward");
  title.setFastForward(false);
  EXPECT_EQ(title.update(now + 5s), "Pendula");
}

TEST(WindowTitle, ARestartEndsTheProgressShown) {
  WindowTitle title;
  Clock::time_point now{};
  title.passCompleted(collectionPass(10, 500), now);
  EXPECT_EQ(title.update(now), "Pendula - collecting 10 / 500");
  title.simulationRestarted();
  EXPECT_FALSE(title.collecting());
  EXPECT_EQ(title.update(now), "Pendula");
}

}  // namespace
}  // namespace pendula

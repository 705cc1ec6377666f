// What the terminal shows beside the screen: a collection's progress and the time it
// still needs, notices that stand for a few seconds, and the title and status line.
#include <gtest/gtest.h>

#include "platform/terminal/terminal_status.h"

namespace pendula {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

PassReport report(std::int32_t stepCount, std::int32_t pointsToStore) {
  PassReport pass;
  pass.stepCount = stepCount;
  pass.pointsToStore = pointsToStore;
  return pass;
}

TEST(TerminalStatus, ClockText) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  } cases[] = {{0, "0:00"},       {9, "0:09"},       {312, "5:12"}, {3599, "59:59"},
               {3600, "1:00:00"}, {3723, "1:02:03"}, {-5, "0:00"}};
  for (const Case& c : cases) EXPECT_EQ(clockText(c.seconds), c.text) << c.seconds;
}

class TerminalProgress : public ::testing::Test {
 protected:
  // Steps from `from` to `to` at `perSecond` steps a second, from `at`; the time after.
  Clock::time_point run(std::int32_t from, std::int32_t to, int perSecond,
                        std::int32_t pointsToStore, Clock::time_point at) {
    const auto step = std::chrono::duration_cast<Clock::duration>(seconds(1)) / perSecond;
    for (std::int32_t count = from; count <= to; ++count, at += step) {
      progress_.passCompleted(report(count, pointsToStore), at);
    }
    return at;
  }

  CollectionProgress progress_;
  Clock::time_point start_ = Clock::time_point() + seconds(1000);
};

TEST_F(TerminalProgress, NothingWithoutACollection) {
  run(1, 500, 60, 0, start_);
  EXPECT_FALSE(progress_.running());
  EXPECT_EQ(progress_.text(), std::nullopt);
}

TEST_F(TerminalProgress, CountAtOnceThenTheTimeLeftAtTheMeasuredRate) {
  progress_.passCompleted(report(1, 32000), start_);
  EXPECT_EQ(progress_.text(), "collecting 1 / 32000");
  // At one step a frame: 31000 steps left after 1000 are 516.7 s.
  run(2, 1000, 60, 32000, start_ + milliseconds(16));
  EXPECT_EQ(progress_.text(), "collecting 1000 / 32000, 8:37 left");
}

TEST_F(TerminalProgress, TimeLeftFollowsAChangeOfSpeed) {
  Clock::time_point at = run(1, 120, 60, 32000, start_);
  EXPECT_EQ(progress_.text(), "collecting 120 / 32000, 8:52 left");
  // Full speed: 10000 steps a second leave 2 seconds after the next full second.
  at = run(121, 12120, 10000, 32000, at);
  EXPECT_EQ(progress_.text(), "collecting 12120 / 32000, 0:02 left");
}

TEST_F(TerminalProgress, EndsWithTheLastPointAndStartsAfreshAfterARestart) {
  Clock::time_point at = run(1, 199, 60, 200, start_);
  EXPECT_TRUE(progress_.running());
  at = run(200, 200, 60, 200, at);
  EXPECT_FALSE(progress_.running()) << "the save dialog follows the last point";
  EXPECT_EQ(progress_.text(), std::nullopt);

  progress_.restart();
  progress_.passCompleted(report(1, 300), at);
  EXPECT_EQ(progress_.text(), "collecting 1 / 300") << "no rate carried over";
  // A new collection without a restart between (a lower count) starts afresh as well.
  at = run(2, 200, 60, 300, at);
  progress_.passCompleted(report(1, 300), at);
  EXPECT_EQ(progress_.text(), "collecting 1 / 300");
}

TEST(TerminalNotices, StandForAFewSeconds) {
  Notices notices;
  const Clock::time_point start = Clock::time_point() + seconds(50);
  EXPECT_EQ(notices.current(start), std::nullopt);
  notices.add("saved pendula-003.png", start);
  EXPECT_EQ(notices.current(start + seconds(3)), "saved pendula-003.png");
  notices.add("saved pendula-004.pdf", start + seconds(3));
  EXPECT_EQ(notices.current(start + seconds(6)), "saved pendula-004.pdf") << "newest, anew";
  EXPECT_EQ(notices.current(start + seconds(7)), std::nullopt);
}

TEST(TerminalStatusText, TitleAndLine) {
  struct Case {
    StatusParts parts;
    int width;
    const char* title;
    const char* line;
  } cases[] = {
      {{}, 80, "Pendula", ""},
      {{"collecting 5 / 10", false, std::nullopt},
       80,
       "Pendula - collecting 5 / 10",
       "collecting 5 / 10"},
      {{"collecting 5 / 10", true, "saved pendula-001.png"},
       80,
       "Pendula - collecting 5 / 10 - fast forward - saved pendula-001.png",
       "collecting 5 / 10   fast forward   saved pendula-001.png"},
      {{std::nullopt, true, std::nullopt}, 4, "Pendula - fast forward", "fast"},
      // Cut by characters, not bytes; control characters of a file name made harmless.
      {{std::nullopt, false, "saved \xc3\xa9t\xc3\xa9.png"},
       8,
       "Pendula - saved \xc3\xa9t\xc3\xa9.png",
       "saved \xc3\xa9t"},
      {{std::nullopt, false, "saved a\x1b]2;x\x07\xc2\x9b\xff.png"},
       80,
       "Pendula - saved a?]2;x???.png",
       "saved a?]2;x???.png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(statusTitle("Pendula", c.parts), c.title);
    EXPECT_EQ(statusLine(c.parts, c.width), c.line);
  }
}

}  // namespace
}  // namespace pendula

// The headless front-end: the keys of a script poll by poll, idle polls, snapshots
// within a poll, and the poll budget.
#include <gtest/gtest.h>

#include "platform/headless/headless_frontend.h"
#include "services/screen/screen.h"
#include "test_support.h"

namespace pendula {
namespace {

using testing::readFile;
using testing::TempDir;

class HeadlessFrontendTest : public ::testing::Test {
 protected:
  HeadlessFrontendTest() : screen_(testing::testFonts()) {}

  std::vector<std::string> pollTimes(HeadlessFrontend& frontend, int times) {
    std::vector<std::string> keys;
    for (int i = 0; i < times; ++i) keys.push_back(frontend.poll(screen_));
    return keys;
  }

  Screen screen_;
  TempDir dir_;
};

TEST_F(HeadlessFrontendTest, GivesOneTokenPerPollAndNoKeyAfterTheLast) {
  HeadlessFrontend frontend(parseKeyScript("a{idle 2}{Up}{idle 0}{Enter}"), 100, dir_.path());
  EXPECT_EQ(pollTimes(frontend, 7),
            (std::vector<std::string>{"a", "", "", std::string{'\0', 72}, "\r", "", ""}));
  EXPECT_TRUE(frontend.scriptDone());
  EXPECT_EQ(frontend.polls(), 7);
}

TEST_F(HeadlessFrontendTest, SnapWritesTheScreenAndGoesOnInTheSamePoll) {
  screen_.setScreenMode(kModeVga);
  screen_.printItem("before the snap", After::LineEnd);
  HeadlessFrontend frontend(parseKeyScript("{snap first}x{snap a}{snap b}"), 100, dir_.path());

  EXPECT_EQ(frontend.poll(screen_), "x");
  EXPECT_EQ(readFile(dir_ / "first.txt"), screen_.textDump());
  EXPECT_EQ(testing::dumpRow(readFile(dir_ / "first.txt"), 1), "before the snap");
  EXPECT_EQ(readFile(dir_ / "first.png").substr(0, 8), "\x89PNG\r\n\x1A\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "a.txt"));  // not reached yet

  screen_.printItem("after", After::LineEnd);
  EXPECT_EQ(frontend.poll(screen_), "");  // both snaps, then the end of the script
  EXPECT_EQ(testing::dumpRow(readFile(dir_ / "a.txt"), 2), "after");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "b.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "b.png"));
}

TEST_F(HeadlessFrontendTest, ASnapThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
  HeadlessFrontend frontend(parseKeyScript("{snap s}k"), 100, dir_ / "missing");
  ::testing::internal::CaptureStderr();
  const std::string key = frontend.poll(screen_);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(key, "k");
  EXPECT_NE(errors.find("{snap s}"), std::string::npos) << errors;
  EXPECT_NE(errors.find("s.txt"), std::string::npos) << errors;
  EXPECT_NE(errors.find("s.png"), std::string::npos) << errors;
}

TEST_F(HeadlessFrontendTest, ThePollPastTheBudgetThrows) {
  HeadlessFrontend frontend(parseKeyScript("ab"), 3, dir_.path());
  frontend.idle(screen_);  // neither waiting nor sleeping counts as a poll
  frontend.sleepFor(std::chrono::seconds(100));
  EXPECT_EQ(pollTimes(frontend, 3), (std::vector<std::string>{"a", "b", ""}));
  try {
    frontend.poll(screen_);
    FAIL() << "a fourth poll was served";
  } catch (const PollBudgetExhausted& exhausted) {
    EXPECT_EQ(exhausted.polls, 3);
  }
  EXPECT_THROW(frontend.poll(screen_), PollBudgetExhausted);
}

TEST_F(HeadlessFrontendTest, TheBudgetStopsALongIdle) {
  HeadlessFrontend frontend(parseKeyScript("{idle 2147483647}e"), 10, dir_.path());
  EXPECT_EQ(pollTimes(frontend, 10), std::vector<std::string>(10, ""));
  EXPECT_THROW(frontend.poll(screen_), PollBudgetExhausted);
}

}  // namespace
}  // namespace pendula

// runProgram called in-process, as a fuzz target calls it: each call starts afresh,
// whatever the call before it did.
#include <gtest/gtest.h>

#include "app/run_program.h"
#include "test_support.h"

namespace pendula {
namespace {

using testing::dumpRow;
using testing::readFile;

class InProcessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    testing::writeFile("video.dat", testing::kVgaVideoDat);
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  int run(const std::string& keys, const std::string& dump, std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments{"--display=headless", "--keys", keys, "--dump-text", dump};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return runProgram(arguments);
  }

  testing::TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(InProcessRun, ASecondRunDoesNotInheritTheFirstOnesState) {
  // "2" doubles the step size; a second run that kept the first one's parameters
  // would show .08.
  ASSERT_EQ(run("{idle 5}2{idle 3}e", "first.txt"), 0);
  ASSERT_EQ(run("{idle 5}2{idle 3}e", "second.txt"), 0);
  EXPECT_NE(dumpRow(readFile("first.txt"), 1).find("= .04"), std::string::npos);
  EXPECT_EQ(readFile("second.txt"), readFile("first.txt"));
}

TEST_F(InProcessRun, TheBudgetOfOneRunIsNotCarriedIntoTheNext) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run("{idle 5}", "stopped.txt", {"--max-polls", "50"}), 3);
  EXPECT_EQ(run("{idle 5}e", "ended.txt", {"--max-polls", "50"}), 0);
  EXPECT_EQ(run("e{Bad}", "never.txt"), 2);
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::filesystem::exists("stopped.txt"));
  EXPECT_TRUE(std::filesystem::exists("ended.txt"));
  EXPECT_FALSE(std::filesystem::exists("never.txt"));
}

}  // namespace
}  // namespace pendula

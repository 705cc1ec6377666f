// `pendula explore` refusing what it cannot do before any window opens: bad options are
// one line and status 2, a session without a display one line and status 1, and nothing
// is written either way.
#include <gtest/gtest.h>

#include "scenarios/spawned_process.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

using namespace std::chrono_literals;

struct Refusal {
  std::vector<std::string> arguments;  // after "explore"
  std::vector<std::string> environment;
  int status;
  std::string line;  // the one line on stderr
};

const std::vector<std::string> kNoDisplay{"DISPLAY=", "WAYLAND_DISPLAY="};
const std::vector<std::string> kBothVaried{"--vary", "drive-amplitude=0:1.5", "--vary",
                                           "drive-frequency=0.3:1.5"};

std::vector<std::string> withBoth(std::vector<std::string> more) {
  std::vector<std::string> arguments = kBothVaried;
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

TEST(ExploreCommand, RefusesBeforeAnyWindowOpens) {
  const std::vector<Refusal> cases{
      {{"--vary", "drive-amplitude=0:1.5"},
       kNoDisplay,
       2,
       "explore: --vary is given twice: the value across the map and the value up it"},
      {{"--vary", "drive-amplitude=0:1.5:10", "--vary", "drive-frequency=0.3:1.5"},
       kNoDisplay,
       2,
       "explore: --vary \"drive-amplitude=0:1.5:10\": give NAME=FROM:TO without a count: the "
       "map has a point for every cell"},
      {withBoth({"--measure", "section"}), kNoDisplay, 2,
       "explore: --measure: the map shows lyapunov, period or range, not \"section\""},
      {withBoth({"--size", "50x50"}), kNoDisplay, 2,
       "explore: --size \"50x50\": give WIDTHxHEIGHT, each from 100 to 10000"},
      {withBoth({"--store", "-3"}), kNoDisplay, 2,
       "explore: --store takes a whole number from 1 to 2147483647, not \"-3\""},
      {withBoth({"--threads", "0"}), kNoDisplay, 2,
       "explore: --threads takes a whole number from 1 to 4096, not \"0\""},
      // Good options, but no display to show them on (and no fall-back driver that
      // would run with no window seen).
      {kBothVaried, kNoDisplay, 1,
       "explore: no window can be opened: no display is named (DISPLAY or WAYLAND_DISPLAY)"},
  };
  for (const Refusal& c : cases) {
    const TempDir dir, logs;
    std::vector<std::string> command{PENDULA_BINARY, "explore"};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(c.line);
    SpawnedProcess::Options options;
    options.directory = dir.path();
    options.environment = c.environment;
    options.errors = logs.path() / "stderr";
    SpawnedProcess program(command, options);
    const std::optional<int> status = program.wait(60s);
    ASSERT_TRUE(status) << "explore did not end";
    EXPECT_EQ(*status, c.status);
    EXPECT_EQ(readFile(logs.path() / "stderr"), c.line + "\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

}  // namespace
}  // namespace pendula::testing

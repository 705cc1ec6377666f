// SIGINT and SIGTERM in the middle of a sweep: the runs stop, no file is left under the
// final name nor as a temporary file, and the status is that of collect.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "scenarios/spawned_process.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

namespace fs = std::filesystem;

TEST(SweepStop, SigintOrSigtermMidSweepLeavesNoFile) {
  struct Case {
    int signal;
    const char* output;
    const char* named;
  } cases[] = {
      {SIGINT, "map.csv", "SIGINT"},
      {SIGTERM, "map.csv", "SIGTERM"},
      {SIGINT, "map.h5", "SIGINT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output + std::string(" ") + c.named);
    TempDir dir;
    fs::create_directory(dir / "out");
    SpawnedProcess::Options options;
    options.directory = dir / "out";
    options.errors = dir / "errors.txt";
    // Runs far longer than any test: only the signal can end it.
    SpawnedProcess run(
        {PENDULA_BINARY, "sweep", "--model", "program", "--vary", "drive-amplitude=0:1:4",
         "--store", "2000000000", "--measure", "range", "--threads", "2", "-o", c.output},
        options);
    ASSERT_TRUE(run.started());
    // Mid-sweep: the temporary file beside the output exists with its first bytes.
    const auto writing = [&] {
      for (const auto& entry : fs::directory_iterator(dir / "out")) {
        if (entry.is_regular_file() && fs::file_size(entry.path()) > 0) return true;
      }
      return false;
    };
    ASSERT_TRUE(eventually(writing));
    run.signal(c.signal);
    const std::optional<int> status = run.wait(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 128 + c.signal);
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    EXPECT_EQ(readFile(dir / "errors.txt"),
              std::string("Pendula: stopped by ") + c.named + "; no file was written\n");
  }
}

}  // namespace
}  // namespace pendula::testing

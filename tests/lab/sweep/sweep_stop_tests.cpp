// SIGINT and SIGTERM in the middle of a sweep: the runs stop, no file is left under the
// final name nor as a temporary file, and the status is that of collect. A sweep killed
// outright leaves its temporary files, and the next sweep of the same files removes
// them, never those of a sweep still writing.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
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

// The temporary files in `directory`: the names that start with a dot.
std::set<std::string> temporariesIn(const fs::path& directory) {
  std::set<std::string> names;
  for (const std::string& name : namesIn(directory)) {
    if (name.front() == '.') names.insert(name);
  }
  return names;
}

TEST(SweepStop, TemporariesOfAKilledSweepGoWithTheNextSweepOfItsFiles) {
  for (const char* output : {"map.csv", "map.h5"}) {
    SCOPED_TRACE(output);
    TempDir dir;
    fs::create_directory(dir / "out");
    SpawnedProcess::Options options;
    options.directory = dir / "out";
    const auto sweep = [&](const char* store) {
      return std::vector<std::string>{
          PENDULA_BINARY, "sweep", "--model",   "program", "--vary",    "drive-amplitude=0:1:4",
          "--store",      store,   "--measure", "range",   "--threads", "2",
          "-o",           output,  "--record",  "run.json"};
    };
    // The output's and the record's temporary files, the output's with its first bytes.
    const auto writing = [&](const std::set<std::string>& besides) {
      std::set<std::string> own;
      bool started = false;
      for (const std::string& name : temporariesIn(dir / "out")) {
        if (besides.count(name) != 0) continue;
        own.insert(name);
        started = started || (name.rfind(std::string(".") + output, 0) == 0 &&
                              fs::file_size(dir / "out" / name) > 0);
      }
      return started && own.size() == 2;
    };

    // Killed mid-sweep: its temporary files stay.
    std::set<std::string> killed;
    {
      SpawnedProcess run(sweep("2000000000"), options);  // only a signal ends it
      ASSERT_TRUE(run.started());
      ASSERT_TRUE(eventually([&] { return writing({}); }));
      run.signal(SIGKILL);
      ASSERT_TRUE(run.wait(std::chrono::seconds(30)).has_value());
      killed = temporariesIn(dir / "out");
      ASSERT_EQ(killed.size(), 2u);
    }

    // The next sweep of the same files removes them before it makes its own.
    SpawnedProcess living(sweep("2000000000"), options);
    ASSERT_TRUE(living.started());
    ASSERT_TRUE(eventually([&] { return writing(killed); }));
    const std::set<std::string> livingFiles = temporariesIn(dir / "out");
    for (const std::string& name : killed) EXPECT_EQ(livingFiles.count(name), 0u) << name;

    // A sweep of the same files beside it leaves the living one's files alone.
    const std::vector<std::string> shortSweep = sweep("20");
    const RunResult beside =
        runPendula(dir / "out", std::vector<std::string>(shortSweep.begin() + 1, shortSweep.end()));
    ASSERT_EQ(beside.status, 0) << beside.stderrText;
    EXPECT_EQ(temporariesIn(dir / "out"), livingFiles);
    living.signal(SIGTERM);
    const std::optional<int> status = living.wait(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 128 + SIGTERM);
    EXPECT_EQ(namesIn(dir / "out"), (std::vector<std::string>{output, "run.json"}));
  }
}

}  // namespace
}  // namespace pendula::testing

// A following sweep under mpirun: the ranks share its groups of chains, rank 0 writes the
// bytes of one process on one thread, whether a rank has many groups or none; a stop
// asked of any rank ends them all.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "lab/sweep/mpirun_self.h"
#include "lab/sweep/sweep_job.h"
#include "test_support.h"

namespace pendula::lab {
namespace {

using pendula::testing::readFile;
using pendula::testing::TempDir;

constexpr const char* kRankOutput = "PENDULA_FOLLOW_RANK_OUTPUT";
constexpr const char* kRankSweep = "PENDULA_FOLLOW_RANK_SWEEP";
// The rank asked to stop (SIGINT), and the file it makes once it has been.
constexpr const char* kRankStopped = "PENDULA_FOLLOW_RANK_STOPPED";
constexpr const char* kStopNoted = "PENDULA_FOLLOW_STOP_NOTED";
// Set: rank 0's files may grow to 1 KiB only, from its first block on.
constexpr const char* kRankFileFails = "PENDULA_FOLLOW_RANK_FILE_FAILS";

// Three chains, one group: with three ranks two have no chains. A place a block, so that
// the ranks gather many times; the larger steps overflow and restart their chains.
SweepOptions oneGroup(const std::string& output) {
  SweepOptions o;
  o.model = "ode";
  o.vary = {"drive-amplitude=0:1.5:7", "step-size=0.02:6000:3"};
  o.store = "1000";
  o.measures = {"range", "period", "section"};
  o.follow = "both";
  o.output = output;
  o.threads = "2";
  o.blockPoints = 2;
  return o;
}

// Twenty chains, groups of 8, 8 and 4, two places a block.
SweepOptions manyGroups(const std::string& output) {
  SweepOptions o;
  o.model = "ode";
  o.vary = {"drive-amplitude=0.3:1.4:6", "left-friction=0.05:0.4:20"};
  o.ignore = "300";
  o.store = "400";
  o.measures = {"range", "section"};
  o.follow = "both";
  o.output = output;
  o.threads = "2";
  o.blockPoints = 40;
  return o;
}

SweepOptions manyGroupsDown(const std::string& output) {
  SweepOptions o = manyGroups(output);
  o.follow = "down";
  return o;
}

SweepOptions manyGroupsOfTheProgram(const std::string& output) {
  SweepOptions o = manyGroups(output);
  o.model = "program";
  o.measures = {"range", "lyapunov", "section"};
  return o;
}

struct NamedSweep {
  const char* name;
  SweepOptions (*options)(const std::string& output);
};

const NamedSweep kSweeps[] = {
    {"one group", oneGroup},
    {"many groups", manyGroups},
    {"many groups down", manyGroupsDown},
    {"many groups of the program", manyGroupsOfTheProgram},
};

SweepOptions sweepNamed(const std::string& name, const std::string& output) {
  for (const NamedSweep& s : kSweeps) {
    if (name == s.name) return s.options(output);
  }
  std::cerr << "no sweep named " << name << '\n';
  std::exit(3);
}

int thisRank() {
  for (const char* name : {"OMPI_COMM_WORLD_RANK", "PMIX_RANK", "PMI_RANK"}) {
    if (const char* rank = std::getenv(name)) return std::atoi(rank);
  }
  return -1;
}

// Waits for the sweep's own SIGINT handler, which notes a stop instead of ending the
// process.
void waitForTheStopHandler() {
  for (;;) {
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    if (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void waitForFile(const std::filesystem::path& path) {
  while (!std::filesystem::exists(path)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Started by mpirun with kRankOutput set, this test program is one rank of the sweep
// kRankSweep names: it runs it before any test and exits with its status. With
// kRankStopped, that rank asks itself to stop once its handler is in place and then makes
// the file kStopNoted names; rank 0 waits for that file after writing its first block, so
// the stop comes in the middle of the sweep whichever rank it is asked of. With
// kRankFileFails rank 0's writing fails in the middle of the sweep.
const bool kRankRan = [] {
  const char* output = std::getenv(kRankOutput);
  if (output == nullptr) return false;
  const char* sweep = std::getenv(kRankSweep);
  SweepOptions options = sweepNamed(sweep ? sweep : "", output);
  if (const char* stopped = std::getenv(kRankStopped)) {
    const std::filesystem::path noted = std::getenv(kStopNoted);
    if (thisRank() == std::atoi(stopped)) {
      std::thread([noted] {
        waitForTheStopHandler();
        std::raise(SIGINT);
        pendula::testing::writeFile(noted, "stopped\n");
      }).detach();
    }
    if (thisRank() == 0) {
      options.afterRound = [noted, first = true](std::int64_t) mutable {
        if (first) waitForFile(noted);
        first = false;
      };
    }
  }
  if (std::getenv(kRankFileFails) != nullptr && thisRank() == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // as the program does: the write fails with EFBIG
    // Set once MPI runs (its shared memory is files too).
    options.afterRound = [](std::int64_t) {
      const rlimit limit{1024, 1024};
      setrlimit(RLIMIT_FSIZE, &limit);
    };
  }
  std::exit(runSweepJob(options, std::cerr));
}();

constexpr const char* kStoppedLine = "Pendula: stopped by SIGINT; no file was written\n";

// One process on one thread, in the runner's own blocks, against ranks of two threads in
// small blocks: ranks without chains, with one group each, with more than one.
TEST(SweepFollowMpi, AnyRankCountWritesTheBytesOfOneProcess) {
#if !__has_include(<mpi.h>)
  GTEST_SKIP() << "built without MPI";
#endif
  ASSERT_FALSE(kRankRan);
  struct Case {
    const char* sweep;
    int ranks;
    const char* extension;
  } cases[] = {
      {"one group", 3, ".csv"},                   // two ranks without chains
      {"many groups", 2, ".csv"},                 // rank 0 has groups 0 and 2
      {"many groups", 4, ".h5"},                  // rank 3 without chains
      {"many groups down", 3, ".csv"},            // a group each, the falling pass kept
      {"many groups of the program", 3, ".csv"},  // the program's float states carried
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sweep << " on " << c.ranks << " ranks");
    TempDir dir;
    const std::string single = (dir / (std::string("single") + c.extension)).string();
    const std::string shared = (dir / (std::string("shared") + c.extension)).string();
    SweepOptions one = sweepNamed(c.sweep, single);
    one.threads = "1";
    one.blockPoints = 0;
    std::ostringstream errors;
    ASSERT_EQ(runSweepJob(one, errors), kSweepOk) << errors.str();
    const std::string command = mpirunSelf(
        std::string(kRankOutput) + "=" + shared + " " + kRankSweep + "='" + c.sweep + "'", c.ranks);
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    const std::string bytes = readFile(shared);
    EXPECT_GT(bytes.size(), 1000u);
    EXPECT_TRUE(bytes == readFile(single));
  }
}

// SIGINT asked of rank 0, of a rank with chains of its own or of one without, or rank
// 0's file failing, ends every rank with the status of a single process, one line, and
// no file.
TEST(SweepFollowMpi, AStopOnAnyRankOrAFailingFileEndsThemAll) {
#if !__has_include(<mpi.h>)
  GTEST_SKIP() << "built without MPI";
#endif
  ASSERT_FALSE(kRankRan);
  struct Case {
    const char* sweep;
    int ranks;
    const char* trouble;  // the environment that makes it
    int status;
    const char* says;
  } cases[] = {
      {"many groups", 2, "PENDULA_FOLLOW_RANK_STOPPED=0", 128 + SIGINT, kStoppedLine},
      {"many groups", 2, "PENDULA_FOLLOW_RANK_STOPPED=1", 128 + SIGINT, kStoppedLine},
      {"one group", 3, "PENDULA_FOLLOW_RANK_STOPPED=2", 128 + SIGINT, kStoppedLine},
      {"many groups", 3, "PENDULA_FOLLOW_RANK_FILE_FAILS=1", 1, "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sweep << " on " << c.ranks << " ranks, " << c.trouble);
    TempDir dir;
    std::filesystem::create_directory(dir / "out");
    const std::string command =
        mpirunSelf(std::string(kRankOutput) + "=" + (dir / "out" / "shared.csv").string() + " " +
                       kRankSweep + "='" + c.sweep + "' " + c.trouble + " " + kStopNoted + "=" +
                       (dir / "noted").string(),
                   c.ranks) +
        " 2>" + (dir / "errors.txt").string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
    const std::string errors = readFile(dir / "errors.txt");
    EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Pendula: "), errors.rfind("Pendula: ")) << errors;
  }
}

}  // namespace
}  // namespace pendula::lab

// A sweep under mpirun on four ranks writes the same bytes as one process.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "lab/sweep/mpirun_self.h"
#include "lab/sweep/run/sweep_values.h"
#include "lab/sweep/sweep_job.h"
#include "test_support.h"

namespace pendula::lab {
namespace {

using pendula::testing::readFile;
using pendula::testing::TempDir;

constexpr const char* kRankOutput = "PENDULA_SWEEP_RANK_OUTPUT";
constexpr const char* kRankTrouble = "PENDULA_SWEEP_RANK_TROUBLE";
constexpr const char* kRankSweep = "PENDULA_SWEEP_RANK_SWEEP";

// Small blocks, so that the grid goes round the ranks several times and the last round
// leaves some ranks without points.
SweepOptions sharedSweep(const std::string& output) {
  SweepOptions o;
  o.vary = {"drive-amplitude=0:1.5:7", "step-size=0.02:6000:3"};
  o.store = "1000";  // time 20: three section points a run
  o.measures = {"lyapunov", "range", "section"};
  o.output = output;
  o.threads = "2";
  o.blockPoints = 2;
  return o;
}

// 200 points of 1000 section points each (the drive turns about once a step) in the
// runner's own blocks: a round of the ranks hands more rows to the HDF5 file than a block
// of one process, each of them several chunks of the row datasets.
SweepOptions manyRowsSweep(const std::string& output) {
  SweepOptions o;
  o.vary = {"drive-amplitude=0:1:200"};
  o.values[static_cast<int>(SweepValue::DriveFrequency)] = "311";
  o.sections = "1000";
  o.measures = {"section", "range"};
  o.output = output;
  o.threads = "3";
  return o;
}

// The ode model on the same grid: its batches and measures, and its double section rows.
SweepOptions odeSweep(const std::string& output) {
  SweepOptions o = sharedSweep(output);
  o.model = "ode";
  o.measures = {"range", "period", "section"};
  return o;
}

// The ode grid followed up then down, its groups of chains shared by the ranks.
SweepOptions followSweep(const std::string& output) {
  SweepOptions o = odeSweep(output);
  o.follow = "both";
  return o;
}

// Started by mpirun with kRankOutput set, this test program is one rank of the sweep:
// it runs the sweep before any test and exits with the sweep's status. With kRankSweep
// "rows" the sweep is manyRowsSweep, with "ode" odeSweep, with "follow" followSweep, else
// sharedSweep.
// With kRankTrouble "stop", rank 0 is asked to stop (SIGINT) after a few rounds, the
// others are not; with "last" it is asked in the last round; with "fail" rank 0's files
// may grow to 1 KiB only from its first round on, so its writing fails in the middle of
// the sweep; with "kill" rank 0 is killed (SIGKILL) after a few rounds.
const bool kRankRan = [] {
  const char* output = std::getenv(kRankOutput);
  if (output == nullptr) return false;
  const char* which = std::getenv(kRankSweep);
  const std::string sweep = which ? which : "";
  SweepOptions options = sweep == "rows"     ? manyRowsSweep(output)
                         : sweep == "ode"    ? odeSweep(output)
                         : sweep == "follow" ? followSweep(output)
                                             : sharedSweep(output);
  const std::string trouble = std::getenv(kRankTrouble) ? std::getenv(kRankTrouble) : "";
  if (trouble == "stop" || trouble == "kill") {
    const int signal = trouble == "stop" ? SIGINT : SIGKILL;
    options.afterRound = [signal](std::int64_t done) {
      if (done > 8) std::raise(signal);
    };
  }
  if (trouble == "last") {
    options.afterRound = [](std::int64_t done) {
      if (done == 21) std::raise(SIGINT);  // every point is done
    };
  }
  if (trouble == "fail") {
    std::signal(SIGXFSZ, SIG_IGN);  // as the program does: the write fails with EFBIG
    // Set once MPI runs (its shared memory is files too), on rank 0 only.
    options.afterRound = [](std::int64_t) {
      const rlimit limit{1024, 1024};
      setrlimit(RLIMIT_FSIZE, &limit);
    };
  }
  std::exit(runSweepJob(options, std::cerr));
}();

std::string mpirun(const std::string& environment, int ranks = 4) {
  return mpirunSelf(environment, ranks);
}

TEST(SweepMpi, FourRanksWriteTheBytesOfOneProcess) {
#if !__has_include(<mpi.h>)
  GTEST_SKIP() << "built without MPI";
#endif
  ASSERT_FALSE(kRankRan);
  struct Case {
    const char* model;
    SweepOptions (*sweep)(const std::string& output);
    const char* rankSweep;  // kRankSweep of the ranks
  };
  for (const Case c : {Case{"program", sharedSweep, ""}, Case{"ode", odeSweep, "ode"}}) {
    TempDir dir;
    for (const char* extension : {".csv", ".h5"}) {
      const std::string single = (dir / (std::string("single") + extension)).string();
      const std::string shared = (dir / (std::string("shared") + extension)).string();
      std::ostringstream errors;
      ASSERT_EQ(runSweepJob(c.sweep(single), errors), kSweepOk) << c.model << errors.str();
      const std::string command =
          mpirun(std::string(kRankOutput) + "=" + shared + " " + kRankSweep + "=" + c.rankSweep);
      const int status = std::system(command.c_str());
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
      const std::string bytes = readFile(shared);
      EXPECT_GT(bytes.size(), 1000u) << c.model;
      EXPECT_TRUE(bytes == readFile(single)) << c.model << extension;
    }
  }
}

// The HDF5 bytes of one process on one thread, in blocks of 64 points, from two ranks of
// three threads, whose one round holds the whole grid.
TEST(SweepMpi, TwoRanksWriteTheSectionRowsOfOneThread) {
#if !__has_include(<mpi.h>)
  GTEST_SKIP() << "built without MPI";
#endif
  ASSERT_FALSE(kRankRan);
  TempDir dir;
  const std::string single = (dir / "single.h5").string();
  const std::string shared = (dir / "shared.h5").string();
  SweepOptions one = manyRowsSweep(single);
  one.threads = "1";
  std::ostringstream errors;
  ASSERT_EQ(runSweepJob(one, errors), kSweepOk) << errors.str();
  const std::string command =
      mpirun(std::string(kRankOutput) + "=" + shared + " " + kRankSweep + "=rows", 2);
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  const std::string bytes = readFile(shared);
  EXPECT_GT(bytes.size(), 200'000u * 4 * 6);
  EXPECT_TRUE(bytes == readFile(single));
}

// A following sweep on two ranks writes the bytes of one process.
TEST(SweepMpi, TwoRanksFollowAsOneProcessDoes) {
#if !__has_include(<mpi.h>)
  GTEST_SKIP() << "built without MPI";
#endif
  ASSERT_FALSE(kRankRan);
  TempDir dir;
  const std::string single = (dir / "single.csv").string();
  const std::string shared = (dir / "shared.csv").string();
  std::ostringstream errors;
  ASSERT_EQ(runSweepJob(followSweep(single), errors), kSweepOk) << errors.str();
  const std::string command =
      mpirun(std::string(kRankOutput) + "=" + shared + " " + kRankSweep + "=follow", 2);
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  const std::string bytes = readFile(shared);
  EXPECT_NE(bytes.find("\n# follow both\n"), std::string::npos);
  EXPECT_TRUE(bytes == readFile(single));
}

// A stop asked of one rank, or rank 0's file failing, ends every rank together, with
// the status a single process has, no file and no temporary file; nothing hangs.
TEST(SweepMpi, RanksStopTogether) {
#if !__has_include(<mpi.h>)
  GTEST_SKIP() << "built without MPI";
#endif
  struct Case {
    const char* trouble;
    int status;
    const char* says;
  } cases[] = {
      {"stop", 128 + SIGINT, "Pendula: stopped by SIGINT; no file was written\n"},
      {"last", 128 + SIGINT, "Pendula: stopped by SIGINT; no file was written\n"},
      {"fail", 1, "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trouble);
    TempDir dir;
    const std::string output = (dir / "out" / "shared.csv").string();
    std::filesystem::create_directory(dir / "out");
    const std::string command =
        mpirun(std::string(kRankOutput) + "=" + output + " " + kRankTrouble + "=" + c.trouble) +
        " 2>" + (dir / "errors.txt").string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
    const std::string errors = readFile(dir / "errors.txt");
    EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
    // One rank speaks: the line stands once.
    EXPECT_EQ(errors.find("Pendula: "), errors.rfind("Pendula: ")) << errors;
  }
}

// Rank 0 killed outright leaves its temporary file; the next sweep of the same file, in
// one process, removes it.
TEST(SweepMpi, AKilledRanksTemporaryFileGoesWithTheNextSweep) {
#if !__has_include(<mpi.h>)
  GTEST_SKIP() << "built without MPI";
#endif
  ASSERT_FALSE(kRankRan);
  TempDir dir;
  std::filesystem::create_directory(dir / "out");
  const std::string output = (dir / "out" / "shared.csv").string();
  const std::string command =
      mpirun(std::string(kRankOutput) + "=" + output + " " + kRankTrouble + "=kill") + " 2>" +
      (dir / "errors.txt").string();
  const int status = std::system(command.c_str());
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  const std::vector<std::string> left = pendula::testing::namesIn(dir / "out");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind(".shared.csv.", 0), 0u) << left[0];
  std::ostringstream errors;
  ASSERT_EQ(runSweepJob(sharedSweep(output), errors), kSweepOk) << errors.str();
  EXPECT_EQ(pendula::testing::namesIn(dir / "out"), std::vector<std::string>{"shared.csv"});
}

}  // namespace
}  // namespace pendula::lab

// A sweep under mpirun on four ranks writes the same bytes as one process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "lab/sweep_job.h"
#include "test_support.h"

namespace pendula::lab {
namespace {

using pendula::testing::readFile;
using pendula::testing::TempDir;

constexpr const char* kRankOutput = "PENDULA_SWEEP_RANK_OUTPUT";

// Small blocks, so that the grid goes round the ranks several times and the last round
// leaves some ranks without points.
SweepOptions sharedSweep(const std::string& output) {
  SweepOptions o;
  o.vary = {"drive-amplitude=0:1.5:7", "step-size=0.02:2E30:3"};
  o.store = "1000";  // time 20: three section points a run
  o.measures = {"lyapunov", "range", "section"};
  o.output = output;
  o.threads = "2";
  o.blockPoints = 2;
  return o;
}

// Started by mpirun with kRankOutput set, this test program is one rank of the sweep:
// it runs the sweep before any test and exits with the sweep's status.
const bool kRankRan = [] {
  const char* output = std::getenv(kRankOutput);
  if (output == nullptr) return false;
  std::exit(runSweepJob(sharedSweep(output), std::cerr));
}();

TEST(SweepMpi, FourRanksWriteTheBytesOfOneProcess) {
#if !__has_include(<mpi.h>)
  GTEST_SKIP() << "built without MPI";
#endif
  ASSERT_FALSE(kRankRan);
  TempDir dir;
  for (const char* extension : {".csv", ".h5"}) {
    const std::string single = (dir / (std::string("single") + extension)).string();
    const std::string shared = (dir / (std::string("shared") + extension)).string();
    std::ostringstream errors;
    ASSERT_EQ(runSweepJob(sharedSweep(single), errors), kSweepOk);
    // The ranks' leak checks are off: Open MPI keeps its own allocations to the end.
    const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 ") + kRankOutput + "=" +
                                shared + " mpirun --oversubscribe -n 4 " +
                                (geteuid() == 0 ? "--allow-run-as-root " : "") + "/proc/" +
                                std::to_string(getpid()) + "/exe";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    const std::string bytes = readFile(shared);
    EXPECT_GT(bytes.size(), 1000u);
    EXPECT_TRUE(bytes == readFile(single)) << extension;
  }
}

}  // namespace
}  // namespace pendula::lab

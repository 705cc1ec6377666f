// Sweeps by the pendula program on 4 MPI ranks of one thread each: a plain sweep
// against one process of 4 threads, and a following sweep against one process of one
// thread; wall time of the whole command, and the two files byte for byte. The ranks
// share a following sweep's groups of chains, so its figure (one process's time over
// the ranks') comes near 4 where rank 0 running every chain would give about 1.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "fastest_round.h"

namespace pendula::bench {
namespace {

// 16384 points of 32000 steps, about eight seconds on 4 cores: long enough that the
// start of the ranks (about 0.4 s) weighs as it does in a sweep worth sharing out.
// Ranks and threads take the same rounds of 625 points a thread, seven rounds.
std::vector<std::string> sweepCommand(const std::string& output, int threads) {
  return {PENDULA_PROGRAM,
          "sweep",
          "--model",
          "program",
          "--vary",
          "drive-amplitude=0:2:16384",
          "--store",
          "32000",
          "--measure",
          "range",
          "--threads",
          std::to_string(threads),
          "-o",
          output};
}

// The first line of a child's log, for a message.
std::string firstLine(const std::filesystem::path& log) {
  const std::string text = readWholeFile(log).value_or("");
  return text.substr(0, text.find('\n'));
}

void BM_SweepMpi4Ranks(benchmark::State& st) {
  const std::optional<std::string> mpirun = findOnPath("mpirun");
  if (!mpirun) {
    st.SkipWithError("skipped: mpirun is not installed (Debian package openmpi-bin)");
    return;
  }
  PrivateDirectory directory;
  const std::filesystem::path threadsFile = directory.path() / "threads.csv";
  const std::filesystem::path ranksFile = directory.path() / "ranks.csv";
  const std::filesystem::path log = directory.path() / "log.txt";
  std::vector<std::string> ranksCommand = {*mpirun, "--oversubscribe"};
  if (geteuid() == 0) ranksCommand.push_back("--allow-run-as-root");
  ranksCommand.insert(ranksCommand.end(), {"-n", "4"});
  for (const std::string& arg : sweepCommand(ranksFile, 1)) ranksCommand.push_back(arg);

  double threadsSeconds = 0;
  double ranksSeconds = 0;
  for (auto _ : st) {
    const ChildRun threads = runChild(sweepCommand(threadsFile, 4), directory.path(), log);
    if (threads.exitStatus != 0) {
      st.SkipWithError(("FAILED: the sweep on 4 threads failed: " + firstLine(log)).c_str());
      break;
    }
    const ChildRun ranks = runChild(ranksCommand, directory.path(), log);
    if (ranks.exitStatus != 0) {
      st.SkipWithError(("FAILED: the sweep on 4 ranks failed: " + firstLine(log)).c_str());
      break;
    }
    const std::optional<std::string> fromThreads = readWholeFile(threadsFile);
    const std::optional<std::string> fromRanks = readWholeFile(ranksFile);
    if (!fromThreads || !fromRanks || fromThreads->empty() || *fromThreads != *fromRanks) {
      st.SkipWithError("FAILED: the files of 4 MPI ranks and of 4 threads differ");
      break;
    }
    keepFastest(threadsSeconds, threads.seconds);
    keepFastest(ranksSeconds, ranks.seconds);
    st.SetIterationTime(ranks.seconds);
  }
  if (ranksSeconds > 0) st.counters["figure"] = threadsSeconds / ranksSeconds;
}
BENCHMARK(BM_SweepMpi4Ranks)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// 64 chains of 2000 points, followed up: 8 groups of 8 chains, two a rank, and 128000
// points of 6000 steps, about ten seconds on one core, against which the start of the
// ranks (about 0.6 s) weighs little.
std::vector<std::string> followCommand(const std::string& output) {
  return {PENDULA_PROGRAM,
          "sweep",
          "--model",
          "ode",
          "-q",
          "--vary",
          "drive-amplitude=0.2:1.6:2000",
          "--vary",
          "left-friction=0.05:0.6:64",
          "--ignore",
          "3000",
          "--store",
          "3000",
          "--measure",
          "range",
          "--follow",
          "up",
          "--threads",
          "1",
          "-o",
          output};
}

void BM_FollowingSweepOn4Ranks(benchmark::State& st) {
  const std::optional<std::string> mpirun = findOnPath("mpirun");
  if (!mpirun) {
    st.SkipWithError("skipped: mpirun is not installed (Debian package openmpi-bin)");
    return;
  }
  PrivateDirectory directory;
  const std::filesystem::path oneFile = directory.path() / "one.csv";
  const std::filesystem::path ranksFile = directory.path() / "ranks.csv";
  const std::filesystem::path log = directory.path() / "log.txt";
  // hwloc's GL component is off: it opens every X display, and Xlib ends the process
  // when one of them goes away.
  std::vector<std::string> ranksCommand = {"env", "HWLOC_COMPONENTS=-gl", *mpirun,
                                           "--oversubscribe"};
  if (geteuid() == 0) ranksCommand.push_back("--allow-run-as-root");
  ranksCommand.insert(ranksCommand.end(), {"-n", "4"});
  for (const std::string& arg : followCommand(ranksFile)) ranksCommand.push_back(arg);

  double oneSeconds = 0;
  double ranksSeconds = 0;
  for (auto _ : st) {
    std::filesystem::remove(oneFile);
    std::filesystem::remove(ranksFile);
    const ChildRun one = runChild(followCommand(oneFile), directory.path(), log);
    if (one.exitStatus != 0) {
      st.SkipWithError(("FAILED: the sweep in one process failed: " + firstLine(log)).c_str());
      break;
    }
    const ChildRun ranks = runChild(ranksCommand, directory.path(), log);
    if (ranks.exitStatus != 0) {
      st.SkipWithError(("FAILED: the sweep on 4 ranks failed: " + firstLine(log)).c_str());
      break;
    }
    const std::optional<std::string> fromOne = readWholeFile(oneFile);
    const std::optional<std::string> fromRanks = readWholeFile(ranksFile);
    if (!fromOne || !fromRanks || fromOne->empty() || *fromOne != *fromRanks) {
      st.SkipWithError("FAILED: the files of 4 MPI ranks and of one process differ");
      break;
    }
    keepFastest(oneSeconds, one.seconds);
    keepFastest(ranksSeconds, ranks.seconds);
    st.SetIterationTime(ranks.seconds);
  }
  st.counters["one_process_s"] = oneSeconds;
  st.counters["four_ranks_s"] = ranksSeconds;
  if (ranksSeconds > 0) st.counters["figure"] = oneSeconds / ranksSeconds;
}
BENCHMARK(BM_FollowingSweepOn4Ranks)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pendula::bench

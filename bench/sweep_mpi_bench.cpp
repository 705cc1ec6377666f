// The same sweep by the pendula program on 4 MPI ranks of one thread each against one
// process of 4 threads: wall time of the whole command, and the two files byte for byte.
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

}  // namespace
}  // namespace pendula::bench

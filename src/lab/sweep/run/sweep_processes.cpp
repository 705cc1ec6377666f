// One process, or the ranks of an MPI run (when the build found MPI).
#include "lab/sweep/run/sweep_processes.h"

#include <cstdlib>

#include "lab/sweep/run/point_result_bytes.h"
#include "lab/sweep/run/sweep_runner.h"

#if __has_include(<mpi.h>)
#include <mpi.h>
#define PENDULA_WITH_MPI 1
#endif

namespace pendula::lab {

// A lone process holds every result already, so the gathered whole is a copy of its own share.
std::vector<PointResult> SweepProcesses::gather(std::span<const PointResult> mine) const {
  return {mine.begin(), mine.end()};
}

void SweepProcesses::abort(int status) const { std::exit(status); }

#ifdef PENDULA_WITH_MPI
namespace {

class MpiProcesses : public SweepProcesses {
 public:
  MpiProcesses() {
    int provided = 0;
    // FUNNELED asks for MPI calls from the main thread only; runSweep keeps to it by gathering and
    // agreeing outside its parallel loop.
    MPI_Init_thread(nullptr, nullptr, MPI_THREAD_FUNNELED, &provided);
    MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
    MPI_Comm_size(MPI_COMM_WORLD, &size_);
  }
  // No MPI call may follow this, so the object has to outlive every use of the ranks.
  ~MpiProcesses() override { MPI_Finalize(); }

  int rank() const override { return rank_; }
  int size() const override { return size_; }

  std::vector<PointResult> gather(std::span<const PointResult> mine) const override {
    // Results travel as bytes: every rank runs the same build on the same kind of machine.
    std::vector<std::byte> bytes;
    // All ranks must make this call together, even one with no results, or the others wait in
    // MPI_Gather.
    appendResultBytes(mine, bytes);
    const int size = static_cast<int>(bytes.size());
    std::vector<int> counts(rank_ == 0 ? size_ : 0);
    // Sizes go first because ranks may hold different amounts; only rank 0 needs `counts`, which
    // stays empty elsewhere.
    MPI_Gather(&size, 1, MPI_INT, counts.data(), 1, MPI_INT, 0, MPI_COMM_WORLD);
    std::vector<int> offsets(counts.size());
    std::size_t total = 0;
    for (std::size_t r = 0; r < counts.size(); ++r) {
      // Each rank's bytes start where the previous rank's end: counts 80, 0, 40 give offsets 0,
      // 80, 80 and a total of 120.
      offsets[r] = static_cast<int>(total);
      total += static_cast<std::size_t>(counts[r]);
    }
    std::vector<std::byte> all(total);
    MPI_Gatherv(bytes.data(), size, MPI_BYTE, all.data(), counts.data(), offsets.data(), MPI_BYTE,
                0, MPI_COMM_WORLD);
    return rank_ == 0 ? resultsFromBytes(all) : std::vector<PointResult>{};
  }

  int broadcast(int value) const override {
    MPI_Bcast(&value, 1, MPI_INT, 0, MPI_COMM_WORLD);
    return value;
  }

  std::string broadcastText(const std::string& text) const override {
    std::string shared = text;
    // The length is shared first so that every rank has room for exactly rank 0's text, whatever
    // the size of its own.
    shared.resize(static_cast<std::size_t>(broadcast(static_cast<int>(text.size()))));
    MPI_Bcast(shared.data(), static_cast<int>(shared.size()), MPI_CHAR, 0, MPI_COMM_WORLD);
    return shared;
  }

  int agree(int value) const override {
    int largest = value;
    // With stop signals 0, 2 and 0 every rank gets 2, so one rank's request stops them all.
    MPI_Allreduce(&value, &largest, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    return largest;
  }

  [[noreturn]] void abort(int status) const override {
    MPI_Abort(MPI_COMM_WORLD, status);
    std::exit(status);
  }

 private:
  int rank_ = 0;
  int size_ = 1;
};

// mpirun (Open MPI, or a PMI launcher) tells its processes who they are.
bool startedByMpirun() {
  return std::getenv("OMPI_COMM_WORLD_SIZE") != nullptr || std::getenv("PMIX_RANK") != nullptr ||
         std::getenv("PMI_RANK") != nullptr;
}

}  // namespace

std::unique_ptr<SweepProcesses> joinSweepProcesses() {
  // A program started directly never initialises MPI, even when built with it.
  if (startedByMpirun()) return std::make_unique<MpiProcesses>();
  return std::make_unique<SweepProcesses>();
}
#else
std::unique_ptr<SweepProcesses> joinSweepProcesses() { return std::make_unique<SweepProcesses>(); }
#endif

}  // namespace pendula::lab

// The processes a sweep is shared over: this one alone, or the ranks of an MPI run.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace pendula::lab {

struct PointResult;

class SweepProcesses {
 public:
  virtual ~SweepProcesses() = default;
  virtual int rank() const { return 0; }
  virtual int size() const { return 1; }
  // On rank 0, every rank's `mine` one after the other in rank order; empty elsewhere.
  virtual std::vector<PointResult> gather(std::span<const PointResult> mine) const;
  // Rank 0's `value`, on every rank.
  virtual int broadcast(int value) const { return value; }
  // Rank 0's `text`, on every rank.
  virtual std::string broadcastText(const std::string& text) const { return text; }
  // The largest of every rank's `value`, on every rank: how the ranks agree to stop.
  virtual int agree(int value) const { return value; }
  // Ends every rank at once with `status`, for a failure the ranks cannot agree on.
  [[noreturn]] virtual void abort(int status) const;
};

// The ranks of the MPI run this process was started in by mpirun, when the program is
// built with MPI; otherwise this process alone. MPI ends when the object goes.
std::unique_ptr<SweepProcesses> joinSweepProcesses();

}  // namespace pendula::lab

// SIGINT and SIGTERM during a batch run: noted in a flag that the stepping loop reads,
// so the run stops between two steps and removes its temporary files.
#pragma once

#include <csignal>

namespace pendula::lab {

// Installs the handlers for its lifetime and puts the previous ones back after.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
};

// The signal that asked the run to stop, or 0.
int stopSignal();

// True once a stop was asked for (the form AtomicOutput::write takes).
bool stopRequested();

// Throws StopRequested when a stop was asked for.
void checkStop();

}  // namespace pendula::lab

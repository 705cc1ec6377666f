// The flag set by SIGINT and SIGTERM during a batch run.
#include "lab/base/stop_signals.h"

#include "lab/base/lab_errors.h"

namespace pendula::lab {

namespace {

volatile std::sig_atomic_t requested = 0;
// Handlers installed by a run inside another (verify's sweep) keep the outer one's flag.
int depth = 0;

void noteSignal(int signal) { requested = signal; }

}  // namespace

StopSignals::StopSignals() {
  if (depth++ == 0) requested = 0;
  struct sigaction action {};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a write blocked on a full pipe returns EINTR and sees the flag.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, &previousInt_);
  sigaction(SIGTERM, &action, &previousTerm_);
}

StopSignals::~StopSignals() {
  --depth;
  sigaction(SIGINT, &previousInt_, nullptr);
  sigaction(SIGTERM, &previousTerm_, nullptr);
}

int stopSignal() { return requested; }

bool stopRequested() { return requested != 0; }

void checkStop() {
  if (requested != 0) throw StopRequested{requested};
}

}  // namespace pendula::lab

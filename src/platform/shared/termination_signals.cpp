// The handlers of the termination signals: they set a flag and nothing else.
#include "platform/shared/termination_signals.h"

#include <csignal>
#include <initializer_list>

#include "services/runtime/end_request.h"

namespace pendula {

namespace {

volatile std::sig_atomic_t terminationSignal = 0;
bool installed = false;

// The services see the request too, so a write that waits on a stalled FIFO gives up.
extern "C" void noteTermination(int signal) {
  terminationSignal = signal;
  requestEnd();
}

}  // namespace

void installTerminationHandlers() {
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = noteTermination;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a sleeping wait returns with EINTR
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool terminationRequested() { return terminationSignal != 0; }

}  // namespace pendula

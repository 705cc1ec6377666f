// The end request: one flag that a signal handler may set.
#include "services/runtime/end_request.h"

#include <csignal>

namespace pendula {

namespace {
volatile std::sig_atomic_t requested = 0;
}  // namespace

void requestEnd() noexcept { requested = 1; }

bool endRequested() noexcept { return requested != 0; }

}  // namespace pendula

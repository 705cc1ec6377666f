// The request from outside to end the program (a termination signal): noted by the
// front-end's signal handler, seen by the services that may wait for a long time, such
// as a write to a FIFO nobody reads, so that they stop waiting and the program ends.
#pragma once

namespace pendula {

// Notes the request. Async-signal-safe: a signal handler may call it.
void requestEnd() noexcept;

// The program has been asked to end since it started.
bool endRequested() noexcept;

}  // namespace pendula

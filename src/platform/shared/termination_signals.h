// Termination requests from outside the program (SIGTERM, SIGINT, SIGHUP): the handler
// only notes the signal, and the front-ends turn it into the program's normal end at
// their next poll, so files are closed and the display is given back.
#pragma once

namespace pendula {

// Installs the handlers; later calls do nothing. They are installed without SA_RESTART,
// so a front-end sleeping in poll() or select() wakes at once.
void installTerminationHandlers();

// A termination signal has arrived since the handlers were installed.
bool terminationRequested();

}  // namespace pendula

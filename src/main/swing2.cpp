// The main module's records, made once at start-up.
#include "main/swing2.h"

namespace pendula {

Swing2::Swing2(Machine& machine)
    : machine_(machine), screen_(machine.screen), demtools_(machine, setup_) {}

}  // namespace pendula

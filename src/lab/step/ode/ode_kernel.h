// Which kernel the ode model's batches run on: the widest this CPU has, unless the
// environment variable PENDULA_KERNEL names one.
#pragma once

#include "lab/step/guarded_step.h"

namespace pendula::lab {

// The kernel's name as PENDULA_KERNEL spells it: "scalar", "avx2" or "avx512".
const char* odeKernelName(StepKernel kernel);

// The kernel `value` names, on a CPU that has the kernels `available` accepts; with no
// value (null or empty) the widest of those. Throws std::invalid_argument naming the
// value and the kernels the CPU has for any other name or a kernel the CPU lacks.
StepKernel odeKernelNamed(const char* value, bool (*available)(StepKernel) = stepKernelAvailable);

// odeKernelNamed of PENDULA_KERNEL on this CPU, read again at each call.
StepKernel odeKernelFromEnvironment();

// The kernel of this process: odeKernelFromEnvironment() at the first call that does
// not throw, the same ever after.
StepKernel odeProcessKernel();

}  // namespace pendula::lab

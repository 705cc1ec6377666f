// The choice of the ode model's kernel by what the CPU has and PENDULA_KERNEL says.
#include "lab/step/ode/ode_kernel.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace pendula::lab {

namespace {

// Widest first.
constexpr StepKernel kKernels[] = {StepKernel::Avx512, StepKernel::Avx2, StepKernel::Scalar};

// Walks the widest-first table backwards, so the error texts list the narrowest kernel first:
// "scalar, avx2" where `available` rejects only Avx512.
std::string kernelsOf(bool (*available)(StepKernel)) {
  std::string names;
  for (auto it = std::rbegin(kKernels); it != std::rend(kKernels); ++it) {
    if (!available(*it)) continue;
    if (!names.empty()) names += ", ";
    names += odeKernelName(*it);
  }
  return names;
}

}  // namespace

const char* odeKernelName(StepKernel kernel) {
  switch (kernel) {
    case StepKernel::Scalar:
      return "scalar";
    case StepKernel::Avx2:
      return "avx2";
    case StepKernel::Avx512:
      return "avx512";
  }
  return "?";
}

StepKernel odeKernelNamed(const char* value, bool (*available)(StepKernel)) {
  if (value == nullptr || *value == '\0') {
    for (const StepKernel kernel : kKernels) {
      if (available(kernel)) return kernel;
    }
    // Reached when `available` accepts nothing; scalar is returned unasked, so a missing value
    // never leads to the throws below.
    return StepKernel::Scalar;
  }
  const std::string name = value;
  for (const StepKernel kernel : kKernels) {
    // The match is exact and case-sensitive: "AVX2" equals no name and falls through to the last
    // throw.
    if (name != odeKernelName(kernel)) continue;
    if (available(kernel)) return kernel;
    // A named kernel is not swapped for a narrower one, so a run cannot silently use another than
    // it asked for.
    throw std::invalid_argument("PENDULA_KERNEL=" + name + ": this CPU lacks that kernel; it has " +
                                kernelsOf(available));
  }
  throw std::invalid_argument("PENDULA_KERNEL=" + name +
                              ": no such kernel (scalar, avx2 or avx512); this CPU has " +
                              kernelsOf(available));
}

StepKernel odeKernelFromEnvironment() { return odeKernelNamed(std::getenv("PENDULA_KERNEL")); }

StepKernel odeProcessKernel() {
  // Concurrent first callers wait for one initialisation; if it throws, the static stays unset and
  // the next call reads the environment again.
  static const StepKernel kernel = odeKernelFromEnvironment();
  return kernel;
}

}  // namespace pendula::lab

// The shell command that starts this test program again as `ranks` MPI ranks, each
// with `environment` (NAME=VALUE words) before it: the way the sweep's MPI tests make
// one of their own processes a rank of the sweep they check.
#pragma once

#include <unistd.h>

#include <string>

namespace pendula::lab {

inline std::string mpirunSelf(const std::string& environment, int ranks) {
  // The ranks' leak checks are off: Open MPI keeps its own allocations to the end.
  // hwloc's GL component is off: it opens every X display on the machine, and Xlib ends
  // the process when one of them (another test's Xvfb) goes away.
  return "ASAN_OPTIONS=detect_leaks=0 HWLOC_COMPONENTS=-gl " + environment +
         " mpirun --oversubscribe -n " + std::to_string(ranks) + " " +
         (geteuid() == 0 ? "--allow-run-as-root " : "") + "/proc/" + std::to_string(getpid()) +
         "/exe";
}

}  // namespace pendula::lab

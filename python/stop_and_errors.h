// How the module runs the lab's work: without the interpreter's lock, with SIGINT and
// SIGTERM noted by the lab's stop flag, and the lab's errors turned into Python's.
#pragma once

#include <pybind11/pybind11.h>

#include <csignal>
#include <utility>

#include "lab/base/lab_errors.h"
#include "lab/base/stop_signals.h"

namespace pendula::python {

// Runs `work` with the lock released and the stop signals caught; a stop is raised as
// KeyboardInterrupt (SIGINT) or SystemExit(128 + signal) once the lock is back.
template <typename Work>
void runStoppable(Work&& work) {
  int stopped = 0;
  {
    pybind11::gil_scoped_release release;
    const lab::StopSignals signals;
    try {
      std::forward<Work>(work)();
    } catch (const lab::StopRequested& stop) {
      stopped = stop.signal;
    }
  }
  if (stopped == SIGINT) {
    PyErr_SetNone(PyExc_KeyboardInterrupt);
    throw pybind11::error_already_set();
  }
  if (stopped != 0) {
    PyErr_SetObject(PyExc_SystemExit, pybind11::int_(128 + stopped).ptr());
    throw pybind11::error_already_set();
  }
}

}  // namespace pendula::python

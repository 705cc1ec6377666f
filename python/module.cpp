// The compiled part of `import pendula`: the lab's collection and sweep over arrays.
#include <pybind11/pybind11.h>

#include "collect_binding.h"
#include "sweep_binding.h"

PYBIND11_MODULE(_pendula, module) {
  module.doc() = "The lab of Pendula: the same runs and the same numbers as the command line.";
  module.attr("version") = PENDULA_VERSION;
  pendula::python::bindCollect(module);
  pendula::python::bindSweep(module);
}

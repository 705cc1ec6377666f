// The sweep function of the module.
#pragma once

#include <pybind11/pybind11.h>

namespace pendula::python {

void bindSweep(pybind11::module_& module);

}  // namespace pendula::python

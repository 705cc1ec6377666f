// The collection functions of the module.
#pragma once

#include <pybind11/pybind11.h>

namespace pendula::python {

void bindCollect(pybind11::module_& module);

}  // namespace pendula::python

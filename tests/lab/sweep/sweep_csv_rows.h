// How a sweep's CSV writes a range column's motion.
#pragma once

#include <string>

#include "test_support.h"

namespace pendula::lab::testing {

// The motion of a range column as the CSV writes it: 0 oscillating, 1 rotating.
inline std::string motionField(bool rotating) { return rotating ? "1" : "0"; }

}  // namespace pendula::lab::testing

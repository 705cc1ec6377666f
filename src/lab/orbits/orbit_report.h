// What `pendula orbit` prints of a periodic orbit: its period and state at the section,
// the Newton steps that found it, its Floquet multipliers and its stability.
#pragma once

#include <ostream>

#include "lab/orbits/periodic_orbit.h"

namespace pendula::lab {

void writeOrbitReport(const OrbitSearch& search, const PeriodicOrbit& orbit, std::ostream& out);

}  // namespace pendula::lab

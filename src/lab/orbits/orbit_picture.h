// A periodic orbit drawn over its period: each pendulum's angle against its velocity, a
// closed curve sampled densely along the flow, the section points marked.
#pragma once

#include <optional>
#include <vector>

#include "lab/figure/plot_figure.h"
#include "lab/orbits/periodic_orbit.h"

namespace pendula::lab {

// The orbit's state at `perPeriod` evenly spaced times of each drive period, from its
// section point over its whole period: period * perPeriod + 1 samples, the last the
// flow's return to the first (its angles `turns` whole turns on). Each sample is carried
// from the one before by the map's integration over the part of a period between them.
// Nothing when the flow leaves the double range.
std::optional<std::vector<MapState>> orbitSamples(const OrbitSearch& search,
                                                  const PeriodicOrbit& orbit, int perPeriod);

// Two panels, the right and the left pendulum, velocity against the angle wrapped to
// (-pi, pi] (a turning orbit's curve is cut where the angle wraps), the section points
// marked; titled with the period and the stability.
Figure orbitFigure(const PeriodicOrbit& orbit, const std::vector<MapState>& samples);

}  // namespace pendula::lab

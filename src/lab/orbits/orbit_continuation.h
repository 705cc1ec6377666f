// Following a periodic orbit as one parameter moves: pseudo-arclength continuation of the
// fixed points of the drive-period map, their Floquet multipliers along the branch, and
// the bifurcations where a multiplier leaves the unit circle, located on the branch.
#pragma once

#include <array>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "lab/orbits/drive_period_map.h"
#include "lab/orbits/periodic_orbit.h"

namespace pendula::lab {

enum class Bifurcation {
  None,
  Fold,            // a real multiplier through +1 where the branch turns back
  BranchPoint,     // a real multiplier through +1 where the branch goes on (a pitchfork)
  PeriodDoubling,  // a real multiplier through -1
  Torus,           // a complex pair through the unit circle
};
const char* bifurcationName(Bifurcation kind);

struct BranchPoint {
  int branch = 0;  // 0 for the first branch, 1 for one switched to at a period doubling, ...
  int period = 1;
  double parameter = 0;
  MapState state{};  // as PeriodicOrbit::state
  // The orbit's other section points in order, one drive period after another (none for
  // period 1); angles as `state`'s.
  std::vector<MapState> cycle;
  std::array<std::complex<double>, 4> multipliers{};
  Bifurcation bifurcation = Bifurcation::None;  // a located bifurcation point, else None
  bool stable() const;
};

struct ContinuationSettings {
  OrbitSearch search;  // the start: its parameters (the followed one at `from`), period, ...
  MapState start{};    // the initial values the start's motion is simulated from
  OrbitParameter parameter = OrbitParameter::DriveAmplitude;
  double from = 0, to = 1;        // the parameter's range; the branch is followed from `from`
  double step = 0.01;             // the first arclength step; it adapts between 1/1000 and 10 of it
  int maxPoints = 1000;           // points of the branch (bifurcation points not counted)
  bool switchAtDoubling = false;  // follow the doubled branch from a period doubling
  double locateTolerance = 1e-10;  // a bifurcation's parameter is bracketed this closely
};

struct ContinuationOutcome {
  std::vector<BranchPoint> points;  // in the order followed, bifurcation points among them
  std::string stopped;              // why the last branch ended early, empty when it reached `to`
  std::string failure;              // why there is no branch at all
};

// Follows the orbit found at `from` (by findPeriodicOrbit) to `to`. `progress`, when
// given, is called with each point as it is found.
ContinuationOutcome continueOrbit(const ContinuationSettings& settings,
                                  const std::function<void(const BranchPoint&)>& progress = {});

}  // namespace pendula::lab

// Periodic orbits of the driven pendula: fixed points of the p-fold drive-period map found
// by Newton's method, whose Jacobian is the monodromy matrix of the variational equations;
// its eigenvalues are the orbit's Floquet multipliers.
#pragma once

#include <array>
#include <complex>
#include <string>
#include <vector>

#include "lab/orbits/drive_period_map.h"

namespace pendula::lab {

inline constexpr int kMaxOrbitPeriod = 32;

struct OrbitSearch {
  OdeParams params;
  double phase = 0;               // the drive phase of the section the orbit is looked at
  int period = 0;                 // p in drive periods; 0: the period the simulated start shows
  int settle = 200;               // drive periods simulated from the initial values first
  double tolerance = 1e-10;       // Newton ends when the map moves the state less than this
  int maxIterations = 40;         // Newton steps before giving up
  double periodTolerance = 1e-3;  // how close the simulated motion must come back
};

struct PeriodicOrbit {
  int period = 0;
  // At the section: the right angle in [-pi, pi], the left one the same whole turns
  // away from its own value (the coupling reads their difference).
  MapState state{};
  int turns = 0;  // the whole turns both angles make over one period of the orbit
  // The Floquet multipliers, largest modulus first.
  std::array<std::complex<double>, 4> multipliers{};
  std::vector<double> residuals;  // the largest move of the map at each Newton step
  bool stable() const;            // every multiplier inside the unit circle
};

struct OrbitOutcome {
  bool found = false;
  PeriodicOrbit orbit;
  std::string failure;  // why none was found: one sentence for the user
};

// The period the motion from `start` shows after search.settle drive periods: the
// smallest p from 1 to 32 after which 64 successive section points come back within
// search.periodTolerance in the right angle (modulo 2 pi), the angles' difference and
// the velocities; 0 when there is none.
int periodOfMotion(const OrbitSearch& search, const MapState& start);

// Looks for a periodic orbit from `start`: simulated for search.settle drive periods,
// its period taken from the motion unless search.period gives it, then Newton's method
// from the motion's section point that comes back closest after that period.
OrbitOutcome findPeriodicOrbit(const OrbitSearch& search, const MapState& start);

// Newton's method alone from `start` for an orbit of `period` drive periods (search's
// tolerance and steps).
OrbitOutcome newtonOrbit(const OrbitSearch& search, int period, const MapState& start);

// The eigenvalues of a monodromy matrix, largest modulus first.
std::array<std::complex<double>, 4> floquetMultipliers(const MapMatrix& monodromy);

}  // namespace pendula::lab

// Newton's method on the drive-period map, the period of a simulated motion, and the
// Floquet multipliers (Eigen's eigenvalue solver).
#include "lab/orbits/periodic_orbit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "lab/base/shortest_text.h"

namespace pendula::lab {

namespace {

// `angle` less the nearest whole number of turns: in [-pi, pi].
double wrapped(double angle) { return angle - kTwoPi * std::nearbyint(angle / kTwoPi); }

// The coupling pulls on the angles' whole difference, turns included, so a state is the
// same only after both angles turn by the same whole number of turns: the right angle is
// brought into [-pi, pi] and the left one moved by the same turns.
MapState wrappedState(MapState x) {
  const double turns = std::nearbyint(x[0] / kTwoPi);
  x[0] -= kTwoPi * turns;
  x[2] -= kTwoPi * turns;
  return x;
}

// The largest difference of two section points as states: the right angle modulo 2 pi,
// the angles' difference, the velocities.
double distance(const MapState& a, const MapState& b) {
  return std::max({std::abs(wrapped(a[0] - b[0])), std::abs((a[2] - a[0]) - (b[2] - b[0])),
                   std::abs(a[1] - b[1]), std::abs(a[3] - b[3])});
}

std::string text(double value) { return shortestText(value); }

// What the map moves `x` by, up to whole turns of both angles together (an orbit may
// turn over), and those turns.
Eigen::Vector4d closingGap(const MapState& x, const MapState& image, double& turns) {
  turns = std::nearbyint((image[0] - x[0]) / kTwoPi);
  return {image[0] - x[0] - kTwoPi * turns, image[1] - x[1], image[2] - x[2] - kTwoPi * turns,
          image[3] - x[3]};
}

// Halvings of a Newton step tried when the whole step would not bring the state closer.
constexpr int kStepHalvings = 12;

}  // namespace

bool PeriodicOrbit::stable() const {
  return std::all_of(multipliers.begin(), multipliers.end(),
                     [](const std::complex<double>& m) { return std::abs(m) < 1; });
}

std::array<std::complex<double>, 4> floquetMultipliers(const MapMatrix& monodromy) {
  Eigen::Matrix4d m;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) m(row, column) = monodromy[row][column];
  }
  const Eigen::EigenSolver<Eigen::Matrix4d> solver(m, false);
  std::array<std::complex<double>, 4> values;
  for (int i = 0; i < 4; ++i) values[i] = solver.eigenvalues()[i];
  // Largest modulus first; a complex pair with the positive imaginary part first.
  std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) {
    if (std::abs(a) != std::abs(b)) return std::abs(a) > std::abs(b);
    return a.imag() > b.imag();
  });
  return values;
}

namespace {

// The section points of the motion from `start` after search.settle drive periods:
// `count` of them, or fewer when the motion leaves the double range.
std::vector<MapState> sectionPoints(const OrbitSearch& search, const MapState& start, int count) {
  const DrivePeriodMap map{search.params, search.phase, 1};
  MapState x = start;
  for (int i = 0; i < search.settle; ++i) {
    const std::optional<MapState> next = map(x);
    if (!next) return {};
    x = wrappedState(*next);
  }
  std::vector<MapState> points{x};
  while (static_cast<int>(points.size()) < count) {
    const std::optional<MapState> next = map(points.back());
    if (!next) break;
    points.push_back(wrappedState(*next));
  }
  return points;
}

int periodOf(const OrbitSearch& search, const std::vector<MapState>& points) {
  const int count = static_cast<int>(points.size());
  for (int p = 1; p <= kMaxOrbitPeriod && p < count; ++p) {
    bool returns = true;
    for (int i = 0; i + p < count && returns; ++i) {
      returns = distance(points[i], points[i + p]) <= search.periodTolerance;
    }
    if (returns) return p;
  }
  return 0;
}

// The points the period is read from, and those a start for Newton's method is chosen
// among: the one the motion comes back closest to after p periods.
constexpr int kPeriodPoints = 64 + kMaxOrbitPeriod;
constexpr int kStartCandidates = 512;

MapState closestReturn(const std::vector<MapState>& points, int period) {
  MapState best = points.front();
  double gap = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i + period < points.size(); ++i) {
    const double d = distance(points[i], points[i + period]);
    if (d < gap) {
      gap = d;
      best = points[i];
    }
  }
  return best;
}

}  // namespace

int periodOfMotion(const OrbitSearch& search, const MapState& start) {
  const std::vector<MapState> points = sectionPoints(search, start, kPeriodPoints);
  if (static_cast<int>(points.size()) < kPeriodPoints) return 0;
  return periodOf(search, points);
}

OrbitOutcome findPeriodicOrbit(const OrbitSearch& search, const MapState& start) {
  OrbitOutcome outcome;
  const std::vector<MapState> points = sectionPoints(search, start, kPeriodPoints);
  if (static_cast<int>(points.size()) < kPeriodPoints) {
    outcome.failure = "the simulated motion left the range of double numbers";
    return outcome;
  }
  int period = search.period;
  const int shown = periodOf(search, points);
  if (period == 0) {
    if (shown == 0) {
      std::ostringstream why;
      why << "the motion shows no period from 1 to " << kMaxOrbitPeriod << " after "
          << search.settle << " drive periods (within " << text(search.periodTolerance)
          << "): give --period P to look for an orbit of that period, or --settle more";
      outcome.failure = why.str();
      return outcome;
    }
    period = shown;
  }
  // A motion of another period (or none) is searched for the closest return.
  MapState x = points.front();
  if (shown != period) {
    x = closestReturn(sectionPoints(search, start, kStartCandidates + period), period);
  }
  return newtonOrbit(search, period, x);
}

OrbitOutcome newtonOrbit(const OrbitSearch& search, int period, const MapState& start) {
  OrbitOutcome outcome;
  MapState x = start;
  const DrivePeriodMap map{search.params, search.phase, period};
  PeriodicOrbit& orbit = outcome.orbit;
  orbit.period = period;
  for (int iteration = 0;; ++iteration) {
    MapMatrix jacobian;
    const std::optional<MapState> image = map.withJacobian(x, jacobian);
    if (!image) {
      outcome.failure = "the motion left the range of double numbers during Newton's method";
      return outcome;
    }
    double turns = 0;
    const Eigen::Vector4d residual = closingGap(x, *image, turns);
    const double size = residual.cwiseAbs().maxCoeff();
    orbit.residuals.push_back(size);
    if (size <= search.tolerance) {
      orbit.state = wrappedState(x);
      orbit.turns = static_cast<int>(turns);
      orbit.multipliers = floquetMultipliers(jacobian);
      outcome.found = true;
      return outcome;
    }
    if (iteration == search.maxIterations) {
      std::ostringstream why;
      why << "Newton's method did not converge to an orbit of period " << period << " in "
          << search.maxIterations << " steps (the map still moves the state by " << text(size)
          << ")";
      outcome.failure = why.str();
      return outcome;
    }
    Eigen::Matrix4d step;
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) {
        step(row, column) = jacobian[row][column] - (row == column ? 1.0 : 0.0);
      }
    }
    const Eigen::FullPivLU<Eigen::Matrix4d> lu(step);
    if (!lu.isInvertible()) {
      outcome.failure =
          "Newton's method met a multiplier of exactly 1 (a fold): the orbit is not isolated";
      return outcome;
    }
    // Far from the orbit the whole step may overshoot: it is halved until the map moves
    // the new state less than the old one (near the orbit the whole step is taken, and
    // the convergence is quadratic).
    const Eigen::Vector4d move = lu.solve(-residual);
    MapState next = x;
    for (int halving = 0; halving <= kStepHalvings; ++halving) {
      const double scale = std::ldexp(1.0, -halving);
      for (int i = 0; i < 4; ++i) next[i] = x[i] + scale * move[i];
      const std::optional<MapState> trial = map(next);
      double trialTurns = 0;
      if (trial && closingGap(next, *trial, trialTurns).cwiseAbs().maxCoeff() < size) break;
      // None brings it closer: the whole step, as plain Newton takes it.
      if (halving == kStepHalvings) {
        for (int i = 0; i < 4; ++i) next[i] = x[i] + move[i];
      }
    }
    x = wrappedState(next);
  }
}

}  // namespace pendula::lab

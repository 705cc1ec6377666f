// Periodic orbits against facts that hold exactly: the frictions contract volume, so the
// Floquet multipliers multiply to exp(-(fR + fL) p T); at rest without a drive they are
// exp(lambda T) of the linearised equations' eigenvalues; Newton's method converges
// quadratically; the map's Jacobian is its derivative.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "lab/orbits/drive_period_map.h"
#include "lab/orbits/periodic_orbit.h"

namespace pendula::lab {
namespace {

// Checks the search for periodic orbits, and the drive-period map beneath it, against closed
// formulas and finite differences instead of stored results. Except for the Jacobian test, which
// calls the map directly, each test fills an OrbitSearch through paramsOf, hands it to
// findPeriodicOrbit with a starting state and judges the multipliers, residuals or failure text
// that come back. The tests share nothing but constant data, so they can run in any order.
OdeParams paramsOf(double rightFriction, double leftFriction, double coupling, double amplitude,
                   double frequency) {
  OdeParams p;
  p.rightFriction = rightFriction;
  p.leftFriction = leftFriction;
  p.coupling = coupling;
  p.driveAmplitude = amplitude;
  p.driveFrequency = frequency;
  return p;
}

struct OrbitCase {
  const char* name;
  OdeParams params;
  int period;  // 0: the motion's own
  int settle;
  bool stable;
};

// The second orbit has unequal frictions, .5 and .01, so a formula that counted one friction twice
// would fail on it. The last two share one set of parameters and differ only in the period asked
// for.
const std::vector<OrbitCase> kOrbits = {
    {"period 1, stable", paramsOf(.5, .5, .2, 1.2, .6667), 0, 400, true},
    {"README's A = 1.15, stable", paramsOf(.5, .01, .2, 1.15, .6667), 0, 200, true},
    {"period 1 inside chaos, unstable", paramsOf(.3, .3, .2, 2.5, 1), 1, 300, false},
    {"period 3 inside chaos, unstable", paramsOf(.3, .3, .2, 2.5, 1), 3, 300, false},
};

TEST(PeriodicOrbit, FloquetMultipliersMultiplyToTheFrictionsVolumeContraction) {
  for (const OrbitCase& c : kOrbits) {
    OrbitSearch search;
    search.params = c.params;
    search.period = c.period;
    search.settle = c.settle;
    const OrbitOutcome outcome = findPeriodicOrbit(search, {0, 3, 0, 0});
    ASSERT_TRUE(outcome.found) << c.name << ": " << outcome.failure;
    const PeriodicOrbit& orbit = outcome.orbit;
    // With 0 the search picks the period itself, so there is no requested value to compare.
    if (c.period != 0) {
      EXPECT_EQ(orbit.period, c.period) << c.name;
    }
    std::complex<double> product = 1;
    for (const auto& m : orbit.multipliers) product *= m;
    const double frictions = c.params.rightFriction + c.params.leftFriction;
    // Takes the period found, not the one asked for, which may be 0. For the first orbit this is
    // exp(-1 * 1 * 2π / .6667), about 8.1e-5.
    const double expected = std::exp(-frictions * orbit.period * kTwoPi / c.params.driveFrequency);
    // The product is divided by the expected value because that value is tiny: an absolute
    // tolerance of 1e-9 would check only about five of its digits.
    EXPECT_NEAR(product.real() / expected, 1, 1e-9) << c.name;
    // Complex multipliers of a real matrix come in conjugate pairs, so the imaginary parts must
    // cancel in the product.
    EXPECT_NEAR(product.imag() / expected, 0, 1e-9) << c.name;
    EXPECT_EQ(orbit.stable(), c.stable) << c.name;
    // It is a fixed point of the map: the map moves it by at most the tolerance.
    const DrivePeriodMap map{c.params, 0, orbit.period};
    const MapState image = *map(orbit.state);
    // Only the velocities, entries 1 and 3, are compared. The angles of a turning orbit come back
    // whole turns further on, not equal.
    EXPECT_LE(std::abs(image[1] - orbit.state[1]), 1e-9) << c.name;
    EXPECT_LE(std::abs(image[3] - orbit.state[3]), 1e-9) << c.name;
  }
}

TEST(PeriodicOrbit, AtRestWithoutDriveTheMultipliersAreThoseOfTheLinearisedEquations) {
  struct RestCase {
    double rightFriction, leftFriction, coupling, frequency;
  };
  // The third case has no coupling, so its matrix falls apart into two independent pendulums.
  for (const RestCase& c :
       std::vector<RestCase>{{.01, .01, .2, 1}, {.5, .1, 1, .7}, {.3, .05, 0, 2}, {1, 1, 5, .25}}) {
    // The start is already the fixed point, so no settling is needed. The frequency still matters
    // without a drive, as it sets the time T the map covers.
    OrbitSearch search;
    search.params = paramsOf(c.rightFriction, c.leftFriction, c.coupling, 0, c.frequency);
    search.period = 1;
    search.settle = 0;
    const OrbitOutcome outcome = findPeriodicOrbit(search, {0, 0, 0, 0});
    ASSERT_TRUE(outcome.found) << outcome.failure;
    // Linearised at rest: a'' = -fR a' - (1 + k) a + k b, b'' = -fL b' + k a - (1 + k) b.
    Eigen::Matrix4d linear;
    linear << 0, 1, 0, 0,                                    //
        -(1 + c.coupling), -c.rightFriction, c.coupling, 0,  //
        0, 0, 0, 1,                                          //
        c.coupling, 0, -(1 + c.coupling), -c.leftFriction;
    const Eigen::EigenSolver<Eigen::Matrix4d> solver(linear, false);
    const double period = kTwoPi / c.frequency;
    std::vector<std::complex<double>> expected;
    // With both frictions .01 and frequency 1, each eigenvalue has real part -.005, so each
    // multiplier has modulus exp(-.005 * 2π), about .969.
    for (int i = 0; i < 4; ++i) expected.push_back(std::exp(solver.eigenvalues()[i] * period));
    for (const std::complex<double>& m : outcome.orbit.multipliers) {
      // The two sets may come in different orders, so each multiplier is paired with the closest
      // expected value still left.
      const auto nearest = std::min_element(
          expected.begin(), expected.end(),
          [&](const auto& a, const auto& b) { return std::abs(a - m) < std::abs(b - m); });
      EXPECT_LT(std::abs(*nearest - m), 1e-9)
          << "multiplier " << m << " at coupling " << c.coupling;
      // Erasing the match lets it serve only once; otherwise two equal multipliers could both pass
      // on one eigenvalue.
      expected.erase(nearest);
    }
  }
}

// Moving the section along the orbit turns the map's Jacobian into a similar matrix, which has the
// same eigenvalues.
TEST(PeriodicOrbit, TheMultipliersDoNotDependOnTheSectionsPhase) {
  OrbitSearch search;
  search.params = paramsOf(.5, .01, .2, 1.15, .6667);
  const OrbitOutcome atZero = findPeriodicOrbit(search, {0, 3, 0, 0});
  search.phase = 1.5;
  const OrbitOutcome later = findPeriodicOrbit(search, {0, 3, 0, 0});
  ASSERT_TRUE(atZero.found && later.found) << atZero.failure << later.failure;
  // Guards the comparison below: if the phase were ignored, both searches would give the same
  // state and the multipliers would agree trivially.
  EXPECT_NE(atZero.orbit.state, later.orbit.state);
  for (int i = 0; i < 4; ++i) {
    EXPECT_LT(std::abs(atZero.orbit.multipliers[i] - later.orbit.multipliers[i]), 1e-8) << i;
  }
}

TEST(PeriodicOrbit, NewtonConvergesQuadratically) {
  OrbitSearch search;
  search.params = paramsOf(.3, .3, .2, 2.5, 1);
  search.period = 1;
  search.settle = 300;
  const OrbitOutcome outcome = findPeriodicOrbit(search, {0, 3, 0, 0});
  ASSERT_TRUE(outcome.found) << outcome.failure;
  const std::vector<double>& r = outcome.orbit.residuals;
  int judged = 0;
  // The bound is written i + 1 < size, since size - 1 would wrap round to a huge number for an
  // empty list.
  for (std::size_t i = 0; i + 1 < r.size(); ++i) {
    // Where the error is small enough to be in Newton's final phase and the next one
    // still above the rounding of the map's evaluation, the digits double.
    if (r[i] > 1e-1 || r[i + 1] < 1e-13) continue;
    // The ratio of logarithms estimates the order of convergence: 1e-3 -> 1e-6 gives 2, while a
    // linear 1e-3 -> 1e-4 gives only 1.33.
    EXPECT_GT(std::log(r[i + 1]) / std::log(r[i]), 1.8) << r[i] << " -> " << r[i + 1];
    ++judged;
  }
  // Without this count the test would pass if the loop had skipped every step.
  EXPECT_GE(judged, 2) << "too few Newton steps in the final phase to judge";
}

TEST(PeriodicOrbit, TheMapsJacobianIsItsDerivative) {
  const DrivePeriodMap map{paramsOf(.3, .3, .2, 2.5, 1), .7, 1};
  const MapState x{0.4, -1.2, 2.9, 0.3};
  MapMatrix jacobian;
  ASSERT_TRUE(map.withJacobian(x, jacobian));
  const double h = 1e-6;
  for (int column = 0; column < 4; ++column) {
    MapState up = x, down = x;
    up[column] += h;
    down[column] -= h;
    const MapState a = *map(up), b = *map(down);
    for (int row = 0; row < 4; ++row) {
      // A central difference, whose error shrinks with h squared. The tolerance grows with the
      // entry: one of 100 may be off by about 1e-4.
      EXPECT_NEAR(jacobian[row][column], (a[row] - b[row]) / (2 * h),
                  1e-6 * (1 + std::abs(jacobian[row][column])))
          << "row " << row << ", column " << column;
    }
  }
}

TEST(PeriodicOrbit, SaysWhyNoneWasFound) {
  OrbitSearch chaotic;
  chaotic.params = paramsOf(.3, .3, .2, 2.5, 1);
  chaotic.settle = 300;
  const OrbitOutcome unperiodic = findPeriodicOrbit(chaotic, {0, 3, 0, 0});
  EXPECT_FALSE(unperiodic.found);
  EXPECT_NE(unperiodic.failure.find("shows no period"), std::string::npos) << unperiodic.failure;

  // Reuses the chaotic search but names a period, so the failure must now come from Newton's
  // method: one iteration cannot reach 1e-14.
  chaotic.period = 2;
  chaotic.maxIterations = 1;
  chaotic.tolerance = 1e-14;
  const OrbitOutcome cut = findPeriodicOrbit(chaotic, {0, 3, 0, 0});
  EXPECT_FALSE(cut.found);
  EXPECT_NE(cut.failure.find("did not converge"), std::string::npos) << cut.failure;
}

}  // namespace
}  // namespace pendula::lab

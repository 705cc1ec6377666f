// Continuation against what must hold: the first period doubling where a brute-force
// sweep's period turns from 1 to 2, a multiplier of -1 there, the doublings' cascade
// closing in at Feigenbaum's rate, the two halves of a pitchfork meeting where the
// symmetric branch has its branch point, and the map's derivative by each parameter.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "lab/orbits/orbit_continuation.h"
#include "scenarios/spawned_process.h"
#include "test_support.h"

namespace pendula::lab {
namespace {

// Both frictions 0.5, coupling 0.2, drive frequency 0.6667: as the drive's amplitude grows
// the symmetric orbit of period 1 breaks its symmetry (a pitchfork near 1.2647) and its
// asymmetric halves double their period from about 1.366 on.
ContinuationSettings amplitudeFamily(double from, double to) {
  ContinuationSettings s;
  s.search.params.rightFriction = .5;
  s.search.params.leftFriction = .5;
  s.search.params.driveFrequency = .6667;
  s.search.settle = 400;
  s.start = {0, 3, 0, 0};
  s.parameter = OrbitParameter::DriveAmplitude;
  s.from = from;
  s.to = to;
  s.step = std::abs(to - from) / 100;
  return s;
}

std::vector<BranchPoint> bifurcationsOf(const ContinuationOutcome& outcome, Bifurcation kind) {
  std::vector<BranchPoint> found;
  for (const BranchPoint& p : outcome.points) {
    if (p.bifurcation == kind) found.push_back(p);
  }
  return found;
}

// The smallest distance of a multiplier from `value`.
double nearestMultiplier(const BranchPoint& p, double value) {
  double nearest = INFINITY;
  for (const auto& m : p.multipliers) nearest = std::min(nearest, std::abs(m - value));
  return nearest;
}

TEST(OrbitContinuation, TheCascadeOfPeriodDoublings) {
  ContinuationSettings settings = amplitudeFamily(1.27, 1.4029);
  settings.switchAtDoubling = true;
  const ContinuationOutcome outcome = continueOrbit(settings);
  ASSERT_TRUE(outcome.failure.empty()) << outcome.failure;
  const std::vector<BranchPoint> doublings = bifurcationsOf(outcome, Bifurcation::PeriodDoubling);
  ASSERT_EQ(doublings.size(), 4u);
  for (std::size_t i = 0; i < doublings.size(); ++i) {
    EXPECT_EQ(doublings[i].period, 1 << i);
    EXPECT_LT(nearestMultiplier(doublings[i], -1), 1e-6) << "at " << doublings[i].parameter;
  }
  // The doublings close in geometrically, at Feigenbaum's rate 4.6692... in the limit.
  const double first = (doublings[1].parameter - doublings[0].parameter) /
                       (doublings[2].parameter - doublings[1].parameter);
  const double second = (doublings[2].parameter - doublings[1].parameter) /
                        (doublings[3].parameter - doublings[2].parameter);
  EXPECT_NEAR(first, 4.669, 0.35);
  EXPECT_NEAR(second, 4.669, 0.15);
  EXPECT_LT(std::abs(second - 4.669), std::abs(first - 4.669));
}

TEST(OrbitContinuation, TheFirstDoublingIsWhereABruteForceSweepsPeriodTurnsToTwo) {
  const ContinuationOutcome outcome = continueOrbit(amplitudeFamily(1.27, 1.38));
  const std::vector<BranchPoint> doublings = bifurcationsOf(outcome, Bifurcation::PeriodDoubling);
  ASSERT_EQ(doublings.size(), 1u) << outcome.failure << outcome.stopped;

  // The sweep integrates the ode model's RK4 at h = 0.02 from the start-up state, long
  // enough for the slow transients near the doubling to die out.
  testing::TempDir directory;
  const double from = 1.356, spacing = 0.0005;
  const testing::CommandResult sweep = testing::runCommand(
      {PENDULA_BINARY, "sweep", "--vary", "drive-amplitude=1.356:1.376:41", "--right-friction",
       ".5", "--left-friction", ".5", "--drive-frequency", ".6667", "--ignore", "400000",
       "--sections", "64", "--measure", "period", "-q", "-o", (directory / "p.csv").string()},
      {}, std::chrono::seconds(120));
  ASSERT_EQ(sweep.status, 0) << sweep.output;
  std::istringstream rows(testing::withoutCommentLines(testing::readFile(directory / "p.csv")));
  std::string row;
  std::getline(rows, row);  // the header
  int index = 0, lastOne = -1, firstTwo = -1;
  while (std::getline(rows, row)) {
    const int period = std::stoi(row.substr(row.find(',') + 1));
    if (period == 1 && firstTwo < 0) lastOne = index;
    if (period == 2 && firstTwo < 0) firstTwo = index;
    ++index;
  }
  ASSERT_GE(lastOne, 0);
  ASSERT_EQ(firstTwo, lastOne + 1);
  const double between = from + (lastOne + 0.5) * spacing;
  EXPECT_LT(std::abs(doublings[0].parameter - between), spacing)
      << "doubling at " << doublings[0].parameter << ", the sweep's period turns at " << between;
}

TEST(OrbitContinuation, APitchforksHalvesMeetWhereTheSymmetricBranchHasItsBranchPoint) {
  const ContinuationOutcome symmetric = continueOrbit(amplitudeFamily(1.2, 1.3));
  const std::vector<BranchPoint> branchPoints = bifurcationsOf(symmetric, Bifurcation::BranchPoint);
  ASSERT_EQ(branchPoints.size(), 1u) << symmetric.stopped;
  // From the asymmetric orbit, followed down, the branch turns back at a fold.
  const ContinuationOutcome asymmetric = continueOrbit(amplitudeFamily(1.27, 1.1));
  const std::vector<BranchPoint> folds = bifurcationsOf(asymmetric, Bifurcation::Fold);
  ASSERT_EQ(folds.size(), 1u) << asymmetric.stopped;
  EXPECT_NEAR(folds[0].parameter, branchPoints[0].parameter, 1e-8);
  EXPECT_LT(nearestMultiplier(folds[0], 1), 1e-6);
  EXPECT_LT(nearestMultiplier(branchPoints[0], 1), 1e-6);
  // Every point of the symmetric branch past its branch point is unstable.
  for (const BranchPoint& p : symmetric.points) {
    if (p.bifurcation == Bifurcation::None && p.parameter > branchPoints[0].parameter + 1e-6) {
      EXPECT_FALSE(p.stable()) << p.parameter;
    }
  }
}

TEST(OrbitContinuation, TheMapsDerivativeByEachParameter) {
  OdeParams params;
  params.rightFriction = .3;
  params.leftFriction = .2;
  params.driveAmplitude = 1.7;
  params.driveFrequency = .9;
  params.coupling = .4;
  const MapState x{0.4, -1.2, 2.9, 0.3};
  for (const OrbitParameter parameter :
       {OrbitParameter::DriveAmplitude, OrbitParameter::DriveFrequency,
        OrbitParameter::RightFriction, OrbitParameter::LeftFriction, OrbitParameter::Coupling}) {
    MapMatrix jacobian;
    MapState derivative;
    const DrivePeriodMap map{params, .3, 2};
    ASSERT_TRUE(map.withDerivatives(x, jacobian, parameter, derivative));
    const double h = 1e-6;
    OdeParams up = params, down = params;
    valueOf(up, parameter) += h;
    valueOf(down, parameter) -= h;
    const MapState a = *DrivePeriodMap{up, .3, 2}(x), b = *DrivePeriodMap{down, .3, 2}(x);
    for (int row = 0; row < 4; ++row) {
      EXPECT_NEAR(derivative[row], (a[row] - b[row]) / (2 * h),
                  1e-5 * (1 + std::abs(derivative[row])))
          << orbitParameterName(parameter) << ", row " << row;
    }
  }
}

}  // namespace
}  // namespace pendula::lab

// Basins of attraction: runs are told apart by the cycles they settle on, numbered in
// grid order; the files are the same for any number of threads, and each attractor found
// is a stable periodic orbit of the equations.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "lab/basins/attractor_catalogue.h"
#include "lab/orbits/periodic_orbit.h"
#include "scenarios/spawned_process.h"
#include "test_support.h"

namespace pendula::lab {
namespace {

SectionRow row(double a, double va, double b, double vb) { return {0, 0, a, va, b, vb}; }

PointResult settledOn(int period, std::vector<SectionRow> cycle, int repeats = 3) {
  PointResult result;
  result.period = period;
  for (int r = 0; r < repeats; ++r) {
    result.sections.insert(result.sections.end(), cycle.begin(), cycle.end());
  }
  return result;
}

TEST(AttractorCatalogue, NamesEachCycleOnceInTheOrderItIsMet) {
  AttractorCatalogue catalogue(1e-3);
  const SectionRow p = row(1, .5, -1, 0), q = row(-2, .1, 0.3, .2);
  PointResult overflowed;
  overflowed.overflowed = true;
  PointResult unperiodic;
  struct Case {
    PointResult result;
    int attractor;
  };
  const std::vector<Case> cases = {
      {settledOn(2, {p, q}), 1},
      // The same cycle entered at its other point, and within the tolerance.
      {settledOn(2, {q, p}), 1},
      {settledOn(2, {row(1.0004, .5, -1, 0), q}), 1},
      // One point of it alone is another attractor: of period 1.
      {settledOn(1, {p}), 2},
      // Beyond the tolerance, and across the angles' wrap at pi.
      {settledOn(2, {row(1.002, .5, -1, 0), q}), 3},
      {settledOn(1, {row(3.14159, 0, 0, 0)}), 4},
      {settledOn(1, {row(-3.14159, 0, 0, 0)}), 4},
      {overflowed, kOverflow},
      {unperiodic, kNoPeriod},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(catalogue.classify(cases[i].result), cases[i].attractor) << "case " << i;
  }
  ASSERT_EQ(catalogue.attractors().size(), 4u);
  EXPECT_EQ(catalogue.attractors()[0].points, 3);
  EXPECT_EQ(catalogue.overflowed(), 1);
  EXPECT_EQ(catalogue.noPeriod(), 1);
}

// Both frictions 0.5 at A = 1.3, Omega = 0.6667: the two asymmetric orbits born at the
// pitchfork near A = 1.2647 share the plane of initial angles and velocities.
const std::vector<std::string> kBasins = {"basins",
                                          "--vary",
                                          "right-angle=-3:3:24",
                                          "--vary",
                                          "right-velocity=-3:3:18",
                                          "--right-friction",
                                          ".5",
                                          "--left-friction",
                                          ".5",
                                          "--drive-amplitude",
                                          "1.3",
                                          "--drive-frequency",
                                          ".6667",
                                          "--ignore",
                                          "20000",
                                          "-q"};

testing::CommandResult runBasins(const testing::TempDir& dir, const std::string& threads,
                                 const std::string& name) {
  std::vector<std::string> command = {PENDULA_BINARY};
  command.insert(command.end(), kBasins.begin(), kBasins.end());
  command.insert(command.end(), {"--threads", threads, "-o", (dir / name).string()});
  return testing::runCommand(command, {}, std::chrono::seconds(120));
}

TEST(Basins, TheSameFilesForAnyThreadsAndEveryAttractorAStableOrbit) {
  testing::TempDir dir;
  const testing::CommandResult one = runBasins(dir, "1", "one.csv");
  ASSERT_EQ(one.status, 0) << one.output;
  const testing::CommandResult three = runBasins(dir, "3", "three.csv");
  ASSERT_EQ(three.status, 0) << three.output;
  const std::string csv = testing::readFile(dir / "one.csv");
  EXPECT_EQ(csv, testing::readFile(dir / "three.csv"));
  EXPECT_NE(one.output.find("2 attractors: 1 (period 1, "), std::string::npos) << one.output;

  // Each attractor's section point, from the CSV's # lines, starts Newton's method on a
  // stable orbit of period 1 right where it is.
  std::istringstream lines(csv);
  int attractors = 0;
  for (std::string line; std::getline(lines, line) && line.rfind('#', 0) == 0;) {
    if (line.rfind("# attractor ", 0) != 0 || line.find(": period 1,") == std::string::npos) {
      continue;
    }
    MapState at{};
    ASSERT_EQ(std::sscanf(line.c_str() + line.find("at right angle"),
                          "at right angle %lf, right velocity %lf, left angle %lf, left velocity "
                          "%lf",
                          &at[0], &at[1], &at[2], &at[3]),
              4)
        << line;
    OrbitSearch search;
    search.params.rightFriction = .5;
    search.params.leftFriction = .5;
    search.params.driveAmplitude = 1.3;
    search.params.driveFrequency = .6667;
    // The section wraps each angle on its own, as a sweep's does; the coupling reads their
    // whole difference, so the left angle may lie a turn away from the orbit's.
    bool found = false;
    for (const double turn : {0.0, -1.0, 1.0}) {
      MapState start = at;
      start[2] += turn * kTwoPi;
      const OrbitOutcome orbit = newtonOrbit(search, 1, start);
      if (!orbit.found) continue;
      MapState back = orbit.orbit.state;
      back[0] -= kTwoPi * std::nearbyint((back[0] - at[0]) / kTwoPi);
      back[2] -= kTwoPi * std::nearbyint((back[2] - at[2]) / kTwoPi);
      double gap = 0;
      for (int i = 0; i < 4; ++i) gap = std::max(gap, std::abs(back[i] - at[i]));
      if (gap > 1e-3) continue;
      EXPECT_TRUE(orbit.orbit.stable()) << line;
      found = true;
    }
    EXPECT_TRUE(found) << "no stable orbit at " << line;
    ++attractors;
  }
  EXPECT_EQ(attractors, 2);
}

TEST(Basins, UnderMpirunTheRanksShareTheGridAndWriteTheSameFile) {
#if !__has_include(<mpi.h>)
  GTEST_SKIP() << "built without MPI";
#endif
  const std::optional<std::filesystem::path> mpirun = testing::findProgram("mpirun");
  if (!mpirun) GTEST_SKIP() << "no mpirun";
  testing::TempDir dir;
  ASSERT_EQ(runBasins(dir, "2", "one.csv").status, 0);
  std::vector<std::string> command = {mpirun->string(), "--oversubscribe", "-n", "2"};
  if (geteuid() == 0) command.push_back("--allow-run-as-root");
  command.push_back(PENDULA_BINARY);
  command.insert(command.end(), kBasins.begin(), kBasins.end());
  command.insert(command.end(), {"--threads", "1", "-o", (dir / "ranks.csv").string()});
  // The ranks' leak checks are off: Open MPI keeps its own allocations to the end.
  const testing::CommandResult ranks =
      testing::runCommand(command, {"ASAN_OPTIONS=detect_leaks=0"}, std::chrono::seconds(120));
  ASSERT_EQ(ranks.status, 0) << ranks.output;
  EXPECT_EQ(testing::readFile(dir / "ranks.csv"), testing::readFile(dir / "one.csv"));
  // Rank 0 alone says what it found.
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = ranks.output.find("attractors: ", at)) != std::string::npos;
       ++at) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u) << ranks.output;
}

TEST(Basins, ABadGridIsOneLineAndStatusTwo) {
  testing::TempDir dir;
  const testing::CommandResult single =
      testing::runCommand({PENDULA_BINARY, "basins", "--vary", "right-angle=-3:3:4", "-q", "-o",
                           (dir / "b.csv").string()});
  EXPECT_EQ(single.status, 2);
  EXPECT_TRUE(testing::namesIn(dir.path()).empty());
}

}  // namespace
}  // namespace pendula::lab

// The ode model's tangent step on every kernel against odeStep with a tangent, bit for
// bit: the cosines and logarithms it takes, random trajectories in partial batches with
// overflows, lost tangents, ended trajectories and an observer, and long chaotic runs;
// and the step's own bits, which carrying a tangent leaves as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "lab/step/guarded_step.h"
#include "lab/step/ode/ode_batch.h"
#include "lab/step/ode/ode_kernel.h"
#include "lab/step/ode/ode_model.h"
#include "lab/step/ode/ode_sine.h"
#include "lab/step/ode/ode_tangent.h"
#include "lab/step/ode/ode_test_batches.h"
#include "lab/step/ode/ode_test_trajectories.h"

namespace pendula::lab {
namespace {

using Limits = std::numeric_limits<double>;
using testing::kNever;

using testing::bitsOf;
using testing::kernelName;

// Skips the test where the CPU lacks the kernel, after checking that asking for it is
// refused.
class OdeTangentKernel : public ::testing::TestWithParam<StepKernel> {
 protected:
  void SetUp() override {
    if (stepKernelAvailable(GetParam())) return;
    std::vector<OdeTrajectory> one(1);
    std::vector<OdeTangent> tangent(1);
    EXPECT_THROW(odeStepBatch(one, tangent, 1, GetParam()), std::invalid_argument);
    GTEST_SKIP() << "this CPU lacks the " << odeKernelName(GetParam()) << " kernel";
  }
};

INSTANTIATE_TEST_SUITE_P(Kernels, OdeTangentKernel,
                         ::testing::Values(StepKernel::Scalar, StepKernel::Avx2,
                                           StepKernel::Avx512),
                         kernelName);

class OdeTangentVectorKernel : public OdeTangentKernel {};

INSTANTIATE_TEST_SUITE_P(Kernels, OdeTangentVectorKernel,
                         ::testing::Values(StepKernel::Avx2, StepKernel::Avx512), kernelName);

// Cosine arguments: over many magnitudes, both signs, near the multiples of pi / 2, on
// both sides of the bounds between the forms (1e14, and 2^-27 where the cosine is 1,
// with the arguments near -4e-16 whose forms differ from kernel to kernel), at the
// edges, and the stage angles of a step (remainders a little beyond pi).
std::vector<double> cosineArguments(std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_int_distribution<int> exponent(-1074, 1023);
  std::uniform_int_distribution<int> quarter(-2000000, 2000000);
  std::vector<double> x;
  for (int i = 0; i < 200000; ++i) {
    x.push_back(std::ldexp(unit(random), exponent(random)));
    x.push_back(unit(random) * 1e14);
    x.push_back(unit(random) * 1e16);
    x.push_back(quarter(random) * (kPi / 2) + unit(random) * 1e-9);
    x.push_back(unit(random) * 4);
    x.push_back(std::ldexp(unit(random), -20 - i % 40));
  }
  const double bound = ode::kFastSineRange;
  const double unitBound = ode::kUnitCosineRange;
  for (const double edge : {0.0,
                            -0.0,
                            Limits::denorm_min(),
                            Limits::min(),
                            bound,
                            -bound,
                            unitBound,
                            -unitBound,
                            std::nextafter(unitBound, 0.0),
                            std::nextafter(-unitBound, 0.0),
                            -4e-16,
                            std::nextafter(bound, Limits::infinity()),
                            std::nextafter(bound, 0.0),
                            Limits::max(),
                            -Limits::max(),
                            Limits::infinity(),
                            -Limits::infinity(),
                            Limits::quiet_NaN(),
                            kPi,
                            -kPi,
                            kPi / 2}) {
    x.push_back(edge);
  }
  return x;
}

// Logarithm arguments: the growth factors of steps (near one), positive doubles of every
// magnitude down to the subnormals, and the values a lost tangent gives. A norm is never
// negative (the NaN of a negative argument differs in sign from kernel to kernel).
std::vector<double> logarithmArguments(std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(0, 1);
  std::uniform_int_distribution<int> exponent(-1074, 1024);
  std::vector<double> x;
  for (int i = 0; i < 300000; ++i) {
    x.push_back(1 + (unit(random) - 0.5) * std::ldexp(1.0, -(i % 50)));
    x.push_back(std::ldexp(unit(random), exponent(random)));
  }
  for (const double edge : {0.0, -0.0, 1.0, Limits::denorm_min(), Limits::min(), Limits::max(),
                            Limits::infinity(), Limits::quiet_NaN()}) {
    x.push_back(edge);
  }
  return x;
}

TEST_P(OdeTangentVectorKernel, TheCosinesAndLogarithmsAreTheScalarKernelsBits) {
  using Function = void (*)(StepKernel, std::span<const double>, std::span<double>);
  struct Case {
    const char* name;
    Function function;
    std::vector<double> (*arguments)(std::mt19937_64&);
  };
  std::mt19937_64 random(808);
  for (const Case& c :
       {Case{"cos", odeCosines, cosineArguments}, Case{"log", odeLogarithms, logarithmArguments}}) {
    SCOPED_TRACE(c.name);
    std::vector<double> x = c.arguments(random);
    std::shuffle(x.begin(), x.end(), random);  // lanes of either form side by side
    std::vector<double> scalar(x.size()), vector(x.size());
    c.function(StepKernel::Scalar, x, scalar);
    c.function(GetParam(), x, vector);
    int differences = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (bitsOf(scalar[i]) != bitsOf(vector[i]) && ++differences <= 10) {
        ADD_FAILURE() << c.name << "(" << x[i] << "): scalar " << scalar[i] << ", vector "
                      << vector[i];
      }
    }
    EXPECT_EQ(differences, 0);
  }
}

TEST(OdeTangentFunctions, TheCosineTakesTheSinesFormOnEachSideOfTheBoundAndOneNearZero) {
  std::mt19937_64 random(17);
  const std::vector<double> x = cosineArguments(random);
  std::vector<double> cosines(x.size());
  odeCosines(StepKernel::Scalar, x, cosines);
  // The two forms differ on some arguments on each side, so a lane taking the other
  // form would show.
  int fastDiffers = 0, slowDiffers = 0, ones = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double fast = Sleef_cinz_cosd1_u35purec(x[i]), slow = Sleef_cinz_cosd1_u10purec(x[i]);
    const double magnitude = std::fabs(x[i]);
    const bool within = magnitude <= ode::kFastSineRange;
    if (magnitude < ode::kUnitCosineRange) {
      EXPECT_EQ(cosines[i], 1.0) << x[i];
      ones += 1;
      continue;
    }
    EXPECT_EQ(bitsOf(cosines[i]), bitsOf(within ? fast : slow)) << x[i];
    if (bitsOf(fast) != bitsOf(slow)) (within ? fastDiffers : slowDiffers) += 1;
  }
  EXPECT_GT(fastDiffers, 100);
  EXPECT_GT(slowDiffers, 100);
  EXPECT_GT(ones, 100);
}

TEST(OdeTangentFunctions, SizesThatDifferAreRefused) {
  std::vector<OdeTrajectory> batch(3);
  std::vector<OdeTangent> tangents(2);
  EXPECT_THROW(odeStepBatch(batch, tangents, 1, StepKernel::Scalar), std::invalid_argument);
  std::vector<double> x(3), y(4);
  EXPECT_THROW(odeCosines(StepKernel::Scalar, x, y), std::invalid_argument);
  EXPECT_THROW(odeLogarithms(StepKernel::Scalar, x, y), std::invalid_argument);
}

// What odeStep with a tangent gives a trajectory in `steps` steps, stopping where a step
// leaves the double range (error 6) or at step `end` of the state's count; the states
// on the way, each checked against odeStep without a tangent.
struct Reference {
  OdeTrajectory last;
  OdeTangent tangent;
  std::vector<OdeState> states;  // states[k]: after k steps
};

Reference referenceRun(OdeTrajectory t, OdeTangent tangent, std::int64_t steps,
                       std::int64_t end = kNever) {
  Reference r;
  r.states.push_back(t.state);
  for (std::int64_t s = 0; s < steps && t.error == 0 && t.state.step < end; ++s) {
    OdeState bare = t.state;
    const OdeQuantity bareResult = odeStep(t.params, bare);
    const OdeQuantity result = odeStep(t.params, t.state, tangent);
    EXPECT_EQ(result, bareResult);
    if (result != OdeQuantity::None) {
      t.error = 6;
      break;
    }
    EXPECT_EQ(bitsOf(t.state), bitsOf(bare)) << "the tangent changed the step";
    r.states.push_back(t.state);
  }
  r.last = t;
  r.tangent = tangent;
  return r;
}

// A unit vector in a random direction.
OdeTangent randomTangent(std::mt19937_64& random) {
  std::normal_distribution<double> normal;
  OdeTangent t;
  double sum = 0;
  for (double& x : t.v) {
    x = normal(random);
    sum += x * x;
  }
  for (double& x : t.v) x /= std::sqrt(sum);
  t.logSum = normal(random) * 10;
  t.steps = static_cast<std::int64_t>(random() % 100000);
  return t;
}

struct Case {
  OdeTrajectory trajectory;
  OdeTangent tangent;
};

// Random trajectories of four kinds: realistic; extreme (huge drives, large steps, fast
// spins, big step counts); growing until they leave the double range; and twins, whose
// pendula move alike and whose coupling goes up to 1e308, so that their tangents leave
// the double range while their states stay. Their tangents start as the estimate's, in
// a random direction, lost already, zero (lost at the first step), or of a length near
// 1e-160 or 1e160.
std::vector<Case> randomCases(std::mt19937_64& random, int count) {
  const auto between = [&](double low, double high) { return testing::between(random, low, high); };
  std::vector<Case> cases;
  for (int i = 0; i < count; ++i) {
    Case c;
    c.trajectory = testing::randomTrajectory(random, 4);
    switch (random() % 8) {
      case 0:
        c.tangent = randomTangent(random);
        break;
      case 1:
        c.tangent = randomTangent(random);
        c.tangent.lost = true;
        break;
      case 2:
        c.tangent.v[0] = c.tangent.v[1] = c.tangent.v[2] = c.tangent.v[3] = 0;
        break;
      case 3: {
        // Given far from length one: squares that are subnormal, or beyond the range.
        c.tangent = randomTangent(random);
        const double scale = std::pow(10.0, (random() % 2 == 0 ? -1 : 1) * between(150, 170));
        for (double& x : c.tangent.v) x *= scale;
        break;
      }
      default:
        break;  // the estimate's start
    }
    cases.push_back(c);
  }
  return cases;
}

using EndingObserver = testing::EndingObserver<Reference>;

TEST_P(OdeTangentKernel, BatchesGiveOdeStepsTangentsWithOverflowsLossesAndEndings) {
  std::mt19937_64 random(4242);
  int overflows = 0, losses = 0, endings = 0, carried = 0, keptLost = 0;
  for (int size = 1; size <= 17; ++size) {
    for (const bool observed : {false, true}) {
      for (const std::int64_t steps : {std::int64_t{0}, std::int64_t{1}, std::int64_t{300}}) {
        SCOPED_TRACE("batch of " + std::to_string(size) + ", " + std::to_string(steps) + " steps" +
                     (observed ? ", observed" : ""));
        const std::vector<Case> cases = randomCases(random, size);
        std::vector<OdeTrajectory> batch;
        std::vector<OdeTangent> tangents;
        std::vector<std::int64_t> ends;
        std::vector<Reference> references;
        for (const Case& c : cases) {
          batch.push_back(c.trajectory);
          tangents.push_back(c.tangent);
          const bool ending = observed && random() % 2 == 0;
          ends.push_back(ending ? c.trajectory.state.step + 1 +
                                      static_cast<std::int64_t>(random() % 300)
                                : kNever);
          references.push_back(referenceRun(c.trajectory, c.tangent, steps, ends.back()));
          const Reference& r = references.back();
          overflows += r.last.error != 0 && c.trajectory.error == 0;
          losses += r.tangent.lost && !c.tangent.lost;
          keptLost += c.tangent.lost && c.trajectory.error == 0 && r.states.size() > 1;
          endings += r.last.state.step == ends.back();
          carried += r.tangent.steps > c.tangent.steps && !r.tangent.lost;
        }
        EndingObserver observer(references, ends);
        odeStepBatch(batch, tangents, steps, GetParam(), observed ? &observer : nullptr);
        for (std::size_t i = 0; i < batch.size(); ++i) {
          EXPECT_EQ(batch[i].error, references[i].last.error) << i;
          EXPECT_EQ(bitsOf(batch[i].state), bitsOf(references[i].last.state)) << i;
          EXPECT_EQ(bitsOf(tangents[i]), bitsOf(references[i].tangent)) << i;
          if (observed) {
            EXPECT_EQ(observer.shown(i), references[i].states.size() - 1) << i;
          }
        }
      }
    }
  }
  // The table holds what it is meant to test.
  EXPECT_GT(overflows, 15);
  EXPECT_GT(losses, 15);
  EXPECT_GT(keptLost, 5);
  EXPECT_GT(endings, 15);
  EXPECT_GT(carried, 100);
}

// The same batches with and without tangents: the states agree bit for bit, so the
// tangent takes nothing from the step.
TEST_P(OdeTangentKernel, CarryingTangentsLeavesTheStatesAsTheyAre) {
  std::mt19937_64 random(99);
  const std::vector<Case> cases = randomCases(random, 45);
  std::vector<OdeTrajectory> bare, carrying;
  std::vector<OdeTangent> tangents;
  for (const Case& c : cases) {
    bare.push_back(c.trajectory);
    carrying.push_back(c.trajectory);
    tangents.push_back(c.tangent);
  }
  odeStepBatch(bare, 500, GetParam());
  odeStepBatch(carrying, tangents, 500, GetParam());
  int moved = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(carrying[i].error, bare[i].error) << i;
    EXPECT_EQ(bitsOf(carrying[i].state), bitsOf(bare[i].state)) << i;
    moved += bare[i].state.step > cases[i].trajectory.state.step;
  }
  EXPECT_GT(moved, 30);
}

TEST_P(OdeTangentKernel, LongChaoticRunsKeepOdeStepsTangents) {
  std::mt19937_64 random(31);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<OdeTrajectory> batch;
  std::vector<OdeTangent> tangents(37);
  for (std::size_t i = 0; i < tangents.size(); ++i) {
    OdeTrajectory t;
    t.params = {0.3 + 0.3 * unit(random),  1.2 + 0.3 * unit(random), 0.6667,
                0.01 + 0.1 * unit(random), 0.1 + 0.2 * unit(random), 0.01 + 0.02 * unit(random)};
    t.state = odeStart(2 * unit(random) - 1, 3 * unit(random), 2 * unit(random) - 1, 0);
    batch.push_back(t);
  }
  constexpr std::int64_t kSteps = 20000;
  std::vector<Reference> expected;
  double largest = -Limits::infinity();
  for (std::size_t i = 0; i < batch.size(); ++i) {
    OdeTrajectory t = batch[i];
    OdeTangent tangent = tangents[i];
    for (std::int64_t s = 0; s < kSteps; ++s)
      ASSERT_EQ(odeStep(t.params, t.state, tangent), OdeQuantity::None);
    expected.push_back({t, tangent, {}});
    largest = std::fmax(largest, tangent.logSum / (kSteps * t.params.stepSize));
  }
  odeStepBatch(batch, tangents, kSteps, GetParam());
  for (std::size_t i = 0; i < batch.size(); ++i) {
    EXPECT_EQ(bitsOf(batch[i].state), bitsOf(expected[i].last.state)) << i;
    EXPECT_EQ(bitsOf(tangents[i]), bitsOf(expected[i].tangent)) << i;
    EXPECT_EQ(tangents[i].steps, kSteps) << i;
  }
  // Some of them are chaotic: the tangents grew.
  EXPECT_GT(largest, 0.02);
}

}  // namespace
}  // namespace pendula::lab

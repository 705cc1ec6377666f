// The ode model's Lyapunov estimate: the batches' bits, and cases whose answer is known:
// the pendula at rest, the step map's own derivative, a chaotic and a periodic drive.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lab/measures/ode_lyapunov.h"
#include "lab/step/guarded_step.h"
#include "lab/step/ode/ode_batch.h"
#include "lab/step/ode/ode_kernel.h"
#include "lab/step/ode/ode_model.h"
#include "lab/step/ode/ode_tangent.h"

namespace pendula::lab {
namespace {

std::array<std::uint64_t, 7> bitsOf(const OdeTangent& t) {
  return {std::bit_cast<std::uint64_t>(t.v[0]),
          std::bit_cast<std::uint64_t>(t.v[1]),
          std::bit_cast<std::uint64_t>(t.v[2]),
          std::bit_cast<std::uint64_t>(t.v[3]),
          std::bit_cast<std::uint64_t>(t.logSum),
          static_cast<std::uint64_t>(t.steps),
          t.lost ? 1u : 0u};
}

// The estimate over `steps` steps from `state` (which it leaves after them), fed as a
// run feeds it: the state before each step.
OdeLyapunovEstimate estimateOver(const OdeParams& params, OdeState& state, std::int64_t steps) {
  OdeLyapunovEstimate estimate;
  for (std::int64_t n = 0; n < steps; ++n) {
    estimate.advance(params, state);
    EXPECT_EQ(odeStep(params, state), OdeQuantity::None);
  }
  return estimate;
}

class OdeLyapunovKernel : public ::testing::TestWithParam<StepKernel> {
 protected:
  void SetUp() override {
    if (!stepKernelAvailable(GetParam())) {
      GTEST_SKIP() << "this CPU lacks the " << odeKernelName(GetParam()) << " kernel";
    }
  }
};

INSTANTIATE_TEST_SUITE_P(Kernels, OdeLyapunovKernel,
                         ::testing::Values(StepKernel::Scalar, StepKernel::Avx2,
                                           StepKernel::Avx512),
                         [](const ::testing::TestParamInfo<StepKernel>& info) {
                           return std::string(odeKernelName(info.param));
                         });

TEST_P(OdeLyapunovKernel, TheEstimateGivesTheBatchsBits) {
  std::mt19937_64 random(2718);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<OdeTrajectory> batch;
  for (int i = 0; i < 11; ++i) {
    OdeTrajectory t;
    t.params = {0.5 * unit(random), 1.5 * unit(random),        0.3 + unit(random),
                0.3 * unit(random), 0.01 + 0.5 * unit(random), 0.005 + 0.03 * unit(random)};
    t.state = odeStart(6 * unit(random) - 3, 4 * unit(random) - 2, 6 * unit(random) - 3, 0);
    batch.push_back(t);
  }
  const std::vector<OdeTrajectory> start = batch;
  std::vector<OdeTangent> tangents(batch.size());
  constexpr std::int64_t kSteps = 3000;
  odeStepBatch(batch, tangents, kSteps, GetParam());
  for (std::size_t i = 0; i < start.size(); ++i) {
    OdeState state = start[i].state;
    const OdeLyapunovEstimate estimate = estimateOver(start[i].params, state, kSteps);
    const OdeLyapunovEstimate fromBatch(tangents[i]);
    EXPECT_EQ(state, batch[i].state) << i;
    EXPECT_EQ(bitsOf(estimate.tangent()), bitsOf(tangents[i])) << i;
    EXPECT_EQ(estimate.steps(), kSteps) << i;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(estimate.exponent(start[i].params)),
              std::bit_cast<std::uint64_t>(fromBatch.exponent(start[i].params)))
        << i;
  }
}

TEST(OdeLyapunov, AStepThatOverflowsLeavesTheEstimateAsItWas) {
  const OdeParams params{-30, 0.5, 1, -30, 0.5, 0.1};
  OdeState state = odeStart(0, 1e306, 0, -1e306);
  OdeLyapunovEstimate estimate;
  std::int64_t steps = 0;
  while (odeStep(params, state) == OdeQuantity::None) ++steps;
  ASSERT_LT(steps, 1000);
  // `state` is now the last finite state: its step overflows.
  const OdeTangent before = estimate.tangent();
  estimate.advance(params, state);
  EXPECT_EQ(bitsOf(estimate.tangent()), bitsOf(before));
  EXPECT_EQ(estimate.exponent(params), 0);
}

TEST(OdeLyapunov, ATangentThatLeavesTheDoubleRangeIsLostAndKeepsItsSteps) {
  // Twin pendula: their states stay equal and finite whatever the coupling, while the
  // tangent's coupling term overflows within the step.
  OdeParams params{0.1, 0, 1, 0.1, 1e10, 0.01};
  OdeState state = odeStart(0.5, 0.2, 0.5, 0.2);
  OdeLyapunovEstimate estimate = estimateOver(params, state, 10);
  ASSERT_FALSE(estimate.lost());
  const OdeTangent kept = estimate.tangent();
  EXPECT_GT(estimate.exponent(params), 0);
  params.coupling = 1e300;
  estimate.advance(params, state);
  EXPECT_TRUE(estimate.lost());
  OdeTangent expected = kept;
  expected.lost = true;
  EXPECT_EQ(bitsOf(estimate.tangent()), bitsOf(expected));
  estimate.advance(params, state);
  EXPECT_EQ(bitsOf(estimate.tangent()), bitsOf(expected));
}

using Complex = std::complex<double>;

// The matrix of the equations linearised at rest without drive, in the order of the
// tangent (right angle, right velocity, left angle, left velocity).
std::array<std::array<double, 4>, 4> restMatrix(double k, double fR, double fL) {
  return {{{0, 1, 0, 0}, {-1 - k, -fR, k, 0}, {0, 0, 0, 1}, {k, 0, -1 - k, -fL}}};
}

// det(m - lambda I) by Gaussian elimination with partial pivoting.
Complex characteristic(const std::array<std::array<double, 4>, 4>& m, Complex lambda) {
  Complex a[4][4];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) a[i][j] = m[i][j] - (i == j ? lambda : 0.0);
  }
  Complex det = 1;
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r) {
      if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
    }
    if (pivot != c) {
      for (int j = 0; j < 4; ++j) std::swap(a[c][j], a[pivot][j]);
      det = -det;
    }
    det *= a[c][c];
    if (a[c][c] == 0.0) return 0;
    for (int r = c + 1; r < 4; ++r) {
      const Complex f = a[r][c] / a[c][c];
      for (int j = c; j < 4; ++j) a[r][j] -= f * a[c][j];
    }
  }
  return det;
}

// The largest real part of the eigenvalues of restMatrix: the roots of its
// characteristic polynomial (l^2 + fR l + 1 + k)(l^2 + fL l + 1 + k) - k^2 by the
// Durand-Kerner iteration, each checked against the determinant itself.
double largestRealPart(double k, double fR, double fL) {
  const double c = 1 + k;
  const double coefficients[4] = {c * c - k * k, c * (fR + fL), 2 * c + fR * fL, fR + fL};
  const auto polynomial = [&](Complex x) {
    return (((x + coefficients[3]) * x + coefficients[2]) * x + coefficients[1]) * x +
           coefficients[0];
  };
  Complex roots[4];
  for (int i = 0; i < 4; ++i) roots[i] = std::pow(Complex(0.4, 0.9), i);
  for (int iteration = 0; iteration < 2000; ++iteration) {
    for (int i = 0; i < 4; ++i) {
      Complex denominator = 1;
      for (int j = 0; j < 4; ++j) {
        if (j != i) denominator *= roots[i] - roots[j];
      }
      roots[i] -= polynomial(roots[i]) / denominator;
    }
  }
  double largest = -INFINITY;
  const auto m = restMatrix(k, fR, fL);
  for (const Complex& root : roots) {
    EXPECT_LT(std::abs(characteristic(m, root)), 1e-9) << root;
    largest = std::fmax(largest, root.real());
  }
  return largest;
}

// At rest without drive the Jacobian is the same at every stage, the matrix of the
// linearised pendula, and the tangent grows at the largest real part of its eigenvalues
// (the step's own error, of order h^4, is far below the tolerance). Pendula that start
// at small angles come to rest and give the same.
TEST(OdeLyapunov, PendulaAtRestGrowAtTheLinearisedMatrixsLargestRealPart) {
  struct Case {
    double coupling, rightFriction, leftFriction, angle;
  };
  const Case cases[] = {
      {0.2, 0.01, 0.01, 0},     // the default pendula
      {0.2, 0.5, 0.01, 0},      // the left pendulum's slow decay, hastened by the coupling
      {1, 0.3, 0.05, 0},        // strong coupling
      {0.5, 3, 0.1, 0},         // the right pendulum overdamped: real eigenvalues
      {0, 0.2, 0.6, 0},         // uncoupled: the smaller friction's half
      {0.2, -0.3, 0.1, 0},      // negative friction: the rest grows unstable
      {0.3, 0.1, 0.2, 1e-6},    // from small angles
      {0.05, 0.4, 0.02, 1e-4},  // weak coupling, from larger angles
  };
  constexpr double kStep = 0.02;
  constexpr std::int64_t kSteps = 500000;  // t = 10000
  for (const Case& c : cases) {
    SCOPED_TRACE("coupling " + std::to_string(c.coupling) + ", frictions " +
                 std::to_string(c.rightFriction) + ", " + std::to_string(c.leftFriction));
    const OdeParams params{c.rightFriction, 0, 1, c.leftFriction, c.coupling, kStep};
    OdeState state = odeStart(c.angle, 0, -c.angle, 0);
    const OdeLyapunovEstimate estimate = estimateOver(params, state, kSteps);
    const double expected = largestRealPart(c.coupling, c.rightFriction, c.leftFriction);
    EXPECT_NEAR(estimate.exponent(params), expected, 1e-3);
  }
}

// The angle of `a` less that of `b`, turns included.
double angleDifference(const TurnAngle& a, const TurnAngle& b) {
  return (a.turns - b.turns) * kTwoPi + (a.remainder - b.remainder);
}

// The tangent is the derivative of the step map itself: carried from a unit vector w
// for n steps, exp(logSum) v is D(step^n) w, which the central difference of two
// trajectories started at x -/+ eps w gives to about eps^2.
TEST(OdeLyapunov, TheTangentIsTheStepMapsDerivative) {
  struct Case {
    const char* name;
    OdeParams params;
    std::array<double, 4> start, direction;
    std::int64_t steps;
  };
  const Case cases[] = {
      {"chaotic drive",
       {0.5, 1.38, 0.6667, 0.01, 0.2, 0.02},
       {0.3, 1, -0.2, 0.5},
       {1, 0, 0, 0},
       200},
      {"chaotic drive, along the velocities",
       {0.5, 1.38, 0.6667, 0.01, 0.2, 0.02},
       {0.3, 1, -0.2, 0.5},
       {0, 0.6, 0, 0.8},
       200},
      {"large steps and coupling",
       {0.3, 1.2, 1, 0.1, 2, 0.1},
       {2, -1, 0.5, 1.5},
       {0.5, -0.5, 0.5, 0.5},
       50},
      {"turning over",
       {0.01, 0.5, 1.3, 0.01, 0.3, 0.01},
       {3, 12, -3, -9},
       {0.2, 0.4, -0.4, 0.8},
       400},
      {"left pendulum alone", {2, 0, 1, 0.05, 0.4, 0.05}, {0, 0, 2.5, 0}, {0, 0, 0, 1}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& x = c.start;
    const auto& w = c.direction;
    OdeTangent tangent;
    for (int i = 0; i < 4; ++i) tangent.v[i] = w[i];
    OdeLyapunovEstimate estimate(tangent);
    OdeState state = odeStart(x[0], x[1], x[2], x[3]);
    for (std::int64_t n = 0; n < c.steps; ++n) {
      estimate.advance(c.params, state);
      ASSERT_EQ(odeStep(c.params, state), OdeQuantity::None);
    }
    constexpr double kEps = 1e-6;
    OdeState minus =
        odeStart(x[0] - kEps * w[0], x[1] - kEps * w[1], x[2] - kEps * w[2], x[3] - kEps * w[3]);
    OdeState plus =
        odeStart(x[0] + kEps * w[0], x[1] + kEps * w[1], x[2] + kEps * w[2], x[3] + kEps * w[3]);
    for (std::int64_t n = 0; n < c.steps; ++n) {
      ASSERT_EQ(odeStep(c.params, minus), OdeQuantity::None);
      ASSERT_EQ(odeStep(c.params, plus), OdeQuantity::None);
    }
    const double difference[4] = {angleDifference(plus.right, minus.right) / (2 * kEps),
                                  (plus.rightVelocity - minus.rightVelocity) / (2 * kEps),
                                  angleDifference(plus.left, minus.left) / (2 * kEps),
                                  (plus.leftVelocity - minus.leftVelocity) / (2 * kEps)};
    const double growth = std::exp(estimate.tangent().logSum);
    double error = 0, size = 0;
    for (int i = 0; i < 4; ++i) {
      const double derivative = growth * estimate.tangent().v[i];
      error = std::fmax(error, std::fabs(derivative - difference[i]));
      size = std::fmax(size, std::fabs(derivative));
    }
    EXPECT_LT(error, 1e-7 * size);
  }
}

// The estimate over `time`, after the first 400 of the run from the program's start
// (0, 3, 0, 0).
double driveExponent(OdeParams params, double time) {
  OdeState state = odeStart(0, 3, 0, 0);
  const auto steps = [&](double t) {
    return static_cast<std::int64_t>(std::llround(t / params.stepSize));
  };
  for (std::int64_t n = 0; n < steps(400); ++n) odeStep(params, state);
  return estimateOver(params, state, steps(time)).exponent(params);
}

// Right friction 0.5, drive frequency 0.6667, coupling 0.2: at drive amplitude 1.38 the
// pendula are chaotic, at 1.15 they settle on an orbit of one drive period. Halving the
// step changes neither.
TEST(OdeLyapunov, AChaoticDriveGrowsAndAPeriodicOneDecays) {
  struct Case {
    double amplitude;
    bool chaotic;
  };
  for (const Case c : {Case{1.38, true}, Case{1.15, false}}) {
    SCOPED_TRACE("drive amplitude " + std::to_string(c.amplitude));
    const OdeParams params{0.5, c.amplitude, 0.6667, 0.01, 0.2, 0.02};
    OdeParams halved = params;
    halved.stepSize = params.stepSize / 2;
    const double exponent = driveExponent(params, 10000);
    const double halvedExponent = driveExponent(halved, 10000);
    if (c.chaotic) {
      EXPECT_GT(exponent, 0.05);
      EXPECT_GT(halvedExponent, 0.05);
      EXPECT_NEAR(halvedExponent, exponent, 0.1 * exponent);
    } else {
      EXPECT_LT(exponent, -0.005);
      EXPECT_LT(halvedExponent, -0.005);
      EXPECT_NEAR(halvedExponent, exponent, 0.01 * std::fabs(exponent));
    }
  }
}

}  // namespace
}  // namespace pendula::lab

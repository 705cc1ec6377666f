// The ode model's Lyapunov spectrum: four tangents kept orthonormal, checked against
// facts that hold whatever the trajectory (the flow's volume contraction, the first
// vector's agreement with the largest exponent's estimate), the pendula at rest, and the
// Kaplan-Yorke dimension's rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "lab/measures/ode_lyapunov.h"
#include "lab/step/ode/ode_model.h"
#include "lab/step/ode/ode_tangent.h"
#include "lab/step/ode/ode_tangent_frame.h"

namespace pendula::lab {
namespace {

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// `steps` steps of `state` carrying `frame`; every one must stay in the double range.
void carry(const OdeParams& params, OdeState& state, OdeTangentFrame& frame, std::int64_t steps) {
  for (std::int64_t n = 0; n < steps; ++n) {
    ASSERT_EQ(odeStep(params, state, frame), OdeQuantity::None);
  }
}

double sumOf(const std::array<double, 4>& exponents) {
  return ((exponents[0] + exponents[1]) + exponents[2]) + exponents[3];
}

TEST(OdeSpectrum, TheFrameStepGivesTheStateOdeStepsBits) {
  const OdeParams params{0.5, 1.5, 0.73, 0.01, 0.2, 0.02};
  OdeState plain = odeStart(0.3, 1, -0.2, 0.5), carried = plain;
  OdeTangentFrame frame;
  for (int n = 0; n < 2000; ++n) {
    ASSERT_EQ(odeStep(params, plain), OdeQuantity::None);
    ASSERT_EQ(odeStep(params, carried, frame), OdeQuantity::None);
  }
  EXPECT_EQ(plain, carried);
  EXPECT_EQ(frame.steps, 2000);
}

// The first vector goes through exactly the steps of OdeTangent's vector, from the same
// start, so its log sum is the largest exponent's to the bit.
TEST(OdeSpectrum, TheFirstVectorIsTheLargestExponentsTangent) {
  const OdeParams cases[] = {
      {0.5, 1.5, 0.73, 0.01, 0.2, 0.02},     // chaotic
      {0.5, 1.15, 0.6667, 0.01, 0.2, 0.02},  // periodic
      {0.3, 1.2, 1, 0.1, 2, 0.1},            // large steps and coupling
  };
  for (const OdeParams& params : cases) {
    SCOPED_TRACE("drive amplitude " + std::to_string(params.driveAmplitude));
    OdeState a = odeStart(0, 3, 0, 0), b = a;
    OdeTangent tangent;
    OdeTangentFrame frame;
    for (int n = 0; n < 5000; ++n) {
      ASSERT_EQ(odeStep(params, a, tangent), OdeQuantity::None);
      ASSERT_EQ(odeStep(params, b, frame), OdeQuantity::None);
    }
    for (int c = 0; c < 4; ++c) EXPECT_EQ(bits(frame.v[0][c]), bits(tangent.v[c])) << c;
    EXPECT_EQ(bits(frame.logSum[0]), bits(tangent.logSum));
    EXPECT_EQ(bits(lyapunovSpectrum(frame, params)[0]),
              bits(OdeLyapunovEstimate(tangent).exponent(params)));
  }
}

TEST(OdeSpectrum, TheVectorsStayOrthonormal) {
  const OdeParams params{0.5, 1.5, 0.73, 0.01, 0.2, 0.02};
  OdeState state = odeStart(0, 3, 0, 0);
  OdeTangentFrame frame;
  carry(params, state, frame, 20000);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double dot = 0;
      for (int c = 0; c < 4; ++c) dot += frame.v[i][c] * frame.v[j][c];
      EXPECT_NEAR(dot, i == j ? 1 : 0, 1e-12) << i << ' ' << j;
    }
  }
}

// The flow shrinks volumes at the rate -(fR + fL), the trace of its Jacobian everywhere;
// the step map's determinant follows it to the step's order, so the exponents sum to
// that rate whether the motion is regular or chaotic.
TEST(OdeSpectrum, TheExponentsSumToTheVolumeContraction) {
  struct Case {
    const char* name;
    OdeParams params;
    bool chaotic;
  };
  const Case cases[] = {
      {"period one", {0.5, 1.15, 0.6667, 0.01, 0.2, 0.02}, false},
      {"chaotic", {0.5, 1.5, 0.73, 0.01, 0.2, 0.02}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdeState state = odeStart(0, 3, 0, 0);
    for (int n = 0; n < 20000; ++n) odeStep(c.params, state);  // the transient: t = 400
    OdeTangentFrame frame;
    carry(c.params, state, frame, 500000);  // t = 10000
    const std::array<double, 4> l = lyapunovSpectrum(frame, c.params);
    EXPECT_NEAR(sumOf(l), -(c.params.rightFriction + c.params.leftFriction), 1e-3);
    if (c.chaotic) {
      EXPECT_NEAR(l[0], 0.17, 0.05);
      EXPECT_GT(kaplanYorkeDimension(l), 1);
      EXPECT_LT(kaplanYorkeDimension(l), 4);
    } else {
      EXPECT_LT(l[0], -0.005);
      EXPECT_EQ(kaplanYorkeDimension(l), 0);
    }
    // The first vector's exponent is the largest.
    EXPECT_EQ(*std::max_element(l.begin(), l.end()), l[0]);
  }
}

using Complex = std::complex<double>;

// The eigenvalues of the equations linearised at rest without drive: the roots of
// (l^2 + fR l + 1 + k)(l^2 + fL l + 1 + k) - k^2 by the Durand-Kerner iteration.
std::array<Complex, 4> restEigenvalues(double k, double fR, double fL) {
  const double c = 1 + k;
  const double coefficients[4] = {c * c - k * k, c * (fR + fL), 2 * c + fR * fL, fR + fL};
  const auto polynomial = [&](Complex x) {
    return (((x + coefficients[3]) * x + coefficients[2]) * x + coefficients[1]) * x +
           coefficients[0];
  };
  std::array<Complex, 4> roots;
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
  for (const Complex& root : roots) EXPECT_LT(std::abs(polynomial(root)), 1e-9) << root;
  return roots;
}

// At rest the Jacobian is the same at every step, and the exponents are the real parts
// of its eigenvalues: a complex pair's twice, real ones each once.
TEST(OdeSpectrum, PendulaAtRestGiveTheLinearisedMatrixsRealParts) {
  struct Case {
    double coupling, rightFriction, leftFriction;
  };
  const Case cases[] = {
      {0.2, 0.01, 0.01},  // the default pendula: two pairs
      {0.2, 0.5, 0.01},   // unequal frictions
      {0.5, 3, 0.1},      // the right pendulum overdamped: two real eigenvalues
      {0, 0.2, 0.6},      // uncoupled
      {0.2, -0.3, 0.1},   // negative friction: a growing pair
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("coupling " + std::to_string(c.coupling) + ", frictions " +
                 std::to_string(c.rightFriction) + ", " + std::to_string(c.leftFriction));
    const OdeParams params{c.rightFriction, 0, 1, c.leftFriction, c.coupling, 0.02};
    OdeState state = odeStart(0, 0, 0, 0);
    OdeTangentFrame frame;
    carry(params, state, frame, 500000);
    std::array<double, 4> l = lyapunovSpectrum(frame, params);
    std::array<double, 4> expected;
    const std::array<Complex, 4> roots =
        restEigenvalues(c.coupling, c.rightFriction, c.leftFriction);
    for (int i = 0; i < 4; ++i) expected[i] = roots[i].real();
    std::sort(l.begin(), l.end());
    std::sort(expected.begin(), expected.end());
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(l[i], expected[i], 1e-3) << i;
  }
}

TEST(OdeSpectrum, AStepThatOverflowsLeavesTheFrameAsItWas) {
  const OdeParams params{-30, 0.5, 1, -30, 0.5, 0.1};
  OdeState state = odeStart(0, 1e306, 0, -1e306);
  OdeTangentFrame frame;
  std::int64_t steps = 0;
  for (OdeState probe = state; odeStep(params, probe) == OdeQuantity::None; ++steps) state = probe;
  ASSERT_LT(steps, 1000);
  const OdeTangentFrame before = frame;
  const OdeState last = state;
  EXPECT_NE(odeStep(params, state, frame), OdeQuantity::None);
  EXPECT_EQ(frame, before);
  EXPECT_EQ(state, last);
}

TEST(OdeSpectrum, AFrameThatLeavesTheDoubleRangeIsLostAndKeepsItsSteps) {
  // Twin pendula: their states stay equal and finite whatever the coupling, while the
  // tangents' coupling terms overflow within the step.
  OdeParams params{0.1, 0, 1, 0.1, 1e10, 0.01};
  OdeState state = odeStart(0.5, 0.2, 0.5, 0.2);
  OdeTangentFrame frame;
  carry(params, state, frame, 10);
  ASSERT_FALSE(frame.lost);
  OdeTangentFrame expected = frame;
  expected.lost = true;
  params.coupling = 1e300;
  EXPECT_EQ(odeStep(params, state, frame), OdeQuantity::None);
  EXPECT_EQ(frame, expected);
  EXPECT_EQ(odeStep(params, state, frame), OdeQuantity::None);
  EXPECT_EQ(frame, expected);
  EXPECT_EQ(lyapunovSpectrum(frame, params)[0], frame.logSum[0] / (10 * params.stepSize));
}

TEST(OdeSpectrum, KaplanYorkeDimension) {
  struct Case {
    std::array<double, 4> exponents;
    double dimension;
  };
  const Case cases[] = {
      {{-0.1, -0.2, -0.3, -0.4}, 0},    // a fixed point: the largest below 0
      {{0, -0.1, -0.2, -0.3}, 1},       // a limit cycle: j = 1, 0 / 0.1
      {{0.17, 0, -0.2, -0.5}, 2.85},    // j = 2, 0.17 / 0.2
      {{-0.2, 0.17, -0.5, 0}, 2.85},    // the same in another order
      {{0.3, 0.1, -0.2, -0.4}, 3.5},    // j = 3, 0.2 / 0.4
      {{0.3, 0.1, 0, -0.1}, 4},         // no partial sum below 0
      {{0.1, -0.4, -0.5, -0.6}, 1.25},  // j = 1, 0.1 / 0.4
      {{0, 0, 0, 0}, 4},                // every partial sum is 0
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(kaplanYorkeDimension(c.exponents), c.dimension, 1e-12)
        << c.exponents[0] << ' ' << c.exponents[1] << ' ' << c.exponents[2] << ' '
        << c.exponents[3];
  }
}

TEST(OdeSpectrum, NoStepsGiveZeros) {
  const OdeTangentFrame frame;
  EXPECT_EQ(lyapunovSpectrum(frame, OdeParams{}), (std::array<double, 4>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace pendula::lab

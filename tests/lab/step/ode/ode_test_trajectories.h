// What the ode kernels' tests share: kernels named in test names, a state's bits, and
// random trajectories of the kinds that try a kernel hardest.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>

#include "lab/step/guarded_step.h"
#include "lab/step/ode/ode_kernel.h"
#include "lab/step/ode/ode_model.h"

namespace pendula {
// Test names show a kernel by its name.
inline void PrintTo(StepKernel kernel, std::ostream* out) { *out << lab::odeKernelName(kernel); }
}  // namespace pendula

namespace pendula::lab::testing {

inline std::string kernelName(const ::testing::TestParamInfo<StepKernel>& info) {
  return odeKernelName(info.param);
}

// The state's values and step count, bit for bit.
inline std::array<std::uint64_t, 7> bitsOf(const OdeState& s) {
  return {std::bit_cast<std::uint64_t>(s.right.turns),
          std::bit_cast<std::uint64_t>(s.right.remainder),
          std::bit_cast<std::uint64_t>(s.rightVelocity),
          std::bit_cast<std::uint64_t>(s.left.turns),
          std::bit_cast<std::uint64_t>(s.left.remainder),
          std::bit_cast<std::uint64_t>(s.leftVelocity),
          static_cast<std::uint64_t>(s.step)};
}

// A random start: parameters, both angles and velocities, and the step count.
struct RandomStart {
  OdeParams params;
  double rightAngle, rightVelocity, leftAngle, leftVelocity;
  std::int64_t step = 0;
  OdeState state() const {
    OdeState s = odeStart(rightAngle, rightVelocity, leftAngle, leftVelocity);
    s.step = step;
    return s;
  }
};

// A step count no trajectory reaches: a run without an end.
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

inline double between(std::mt19937_64& random, double low, double high) {
  return low + (high - low) * std::uniform_real_distribution<double>(0, 1)(random);
}

// Angles and velocities of a realistic run; the parameters are left to randomKind.
inline RandomStart randomAngles(std::mt19937_64& random) {
  RandomStart s;
  s.rightAngle = between(random, -4, 4);
  s.rightVelocity = between(random, -3, 3);
  s.leftAngle = between(random, -4, 4);
  s.leftVelocity = between(random, -3, 3);
  return s;
}

// Kind 0: realistic parameters; 1: extreme ones (huge drives, large steps, fast spins,
// big step counts); 2: growing ones (negative friction from a huge velocity) that leave
// the double range partway; 3: twins, whose pendula start and move alike and whose
// coupling goes up to 1e308, so that what is carried beside the state (a tangent, a
// frame) leaves the double range while the state stays.
inline void randomKind(std::mt19937_64& random, std::uint64_t kind, RandomStart& s) {
  OdeParams& p = s.params;
  const auto in = [&](double low, double high) { return between(random, low, high); };
  switch (kind) {
    case 0:
      p = {in(0, 0.5), in(0, 2), in(0.1, 3), in(0, 0.5), in(0, 1), in(0.001, 0.05)};
      break;
    case 1:
      p = {in(-0.1, 2),
           std::pow(10.0, in(-3, 14)),
           std::pow(10.0, in(-4, 4)),
           in(-0.1, 2),
           in(0, 100),
           in(0.0005, 1)};
      s.rightAngle = in(-1e6, 1e6);
      s.rightVelocity = in(-300, 300);
      s.leftVelocity = in(-300, 300);
      s.step = static_cast<std::int64_t>(in(0, 4e9));
      break;
    case 3: {
      const double friction = in(0, 0.5);
      p = {friction, 0, 1, friction, std::pow(10.0, in(100, 308)), in(0.001, 0.1)};
      s.leftAngle = s.rightAngle;
      s.leftVelocity = s.rightVelocity;
      break;
    }
    default:
      p = {-in(1, 40), in(0, 1), in(0.1, 3), -in(1, 40), in(0, 1), in(0.01, 0.2)};
      s.rightVelocity = std::pow(10.0, in(295, 307));
      s.leftVelocity = -std::pow(10.0, in(295, 307));
      break;
  }
}

}  // namespace pendula::lab::testing

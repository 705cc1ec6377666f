// The scalar lane of the ode model: the Ops of ode_lanes.h for a lane of one double.
// Only files compiled for the baseline instruction set include it.
#pragma once

#include <cmath>
#include <cstdint>

#include "lab/step/ode/ode_sine.h"

namespace pendula::lab::ode {

// With what a batch needs besides (ode_batch_lanes.h): its lane count, and a mask as
// the bits of its lanes.
struct ScalarOps {
  using V = double;
  static constexpr int kLanes = 1;
  static double splat(double x) { return x; }
  static double sine(double x) { return scalarSine(x); }
  static double cosine(double x) { return scalarCosine(x); }
  static double logarithm(double x) { return scalarLogarithm(x); }
  static double squareRoot(double x) { return std::sqrt(x); }
  static double nearest(double x) { return std::nearbyint(x); }
  // As a whole number, so that masks combine with & as vector masks do.
  static int finite(double x) { return x - x == 0 ? 1 : 0; }
  static std::uint32_t bits(int mask) { return mask != 0 ? 1u : 0u; }
};

}  // namespace pendula::lab::ode

// The batch kernel on 4 lanes of AVX2 with SLEEF's vector sine; only this file's
// functions use AVX2 and FMA, and only CPUs that have them call it.
#include <x86intrin.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>

#include "lab/step/guarded_step.h"
#include "lab/step/step_batch.h"
#include "main/pendulum_model.h"
#include "services/runtime/errors.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

// sleef.h declares its vector functions only when the whole file is compiled for their
// instruction set, which would let inline library code compiled for it reach other
// callers; the functions used here are declared as libsleef exports them.
extern "C" __m256d Sleef_sind4_u10avx2(__m256d);
extern "C" __m256d Sleef_sind4_u35avx2(__m256d);
struct SleefSinCos4 {  // Sleef___m256d_2: the sines, then the cosines
  __m256d sine, cosine;
};
extern "C" SleefSinCos4 Sleef_sincosd4_u10avx2(__m256d);
extern "C" SleefSinCos4 Sleef_sincosd4_u35avx2(__m256d);

#include "lab/step/step_lanes_batch.h"

namespace pendula {

namespace {

// Whether every lane lies within the documented range of SLEEF's 3.5 ULP forms; beyond
// it the 1.0 ULP forms are taken (the bound counts 3.5 ULP either way).
[[gnu::always_inline]] inline bool withinFastRange(__m256d x) {
  const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
  const __m256d within = _mm256_cmp_pd(magnitude, _mm256_set1_pd(1e14), _CMP_LE_OQ);
  return _mm256_movemask_pd(within) == 0xF;
}

// The double sine four lanes at a time.
[[gnu::always_inline]] inline __m256d sine4(__m256d x) {
  return withinFastRange(x) ? Sleef_sind4_u35avx2(x) : Sleef_sind4_u10avx2(x);
}

// The sine and cosine four lanes at a time.
[[gnu::always_inline]] inline SleefSinCos4 sineAndCosine4(__m256d x) {
  return withinFastRange(x) ? Sleef_sincosd4_u35avx2(x) : Sleef_sincosd4_u10avx2(x);
}

struct Avx2Sine {
  using D = lanes::Types<4>::D;
  static constexpr bool kCosine = true;
  [[gnu::always_inline]] static inline D sin(D x) { return sine4(x); }
  [[gnu::always_inline]] static inline void sincos(D x, D& sine, D& cosine) {
    const SleefSinCos4 both = sineAndCosine4(x);
    sine = both.sine;
    cosine = both.cosine;
  }
};

using F1 = lanes::Types<1>::F;
using D1 = lanes::Types<1>::D;
using F4 = lanes::Types<4>::F;
using D4 = lanes::Types<4>::D;

// The slopes of the four values at one point (right angle, right velocity, left angle,
// left velocity); the three sines come from one vector call.
[[gnu::always_inline]] inline F4 slopesAt(const lanes::LaneParams<1>& p, F4 at, float time,
                                          lanes::LaneControl<1>& control) {
  lanes::LaneState<1> point;
  point.rightAngle = F1{at[0]};
  point.rightVelocity = F1{at[1]};
  point.leftAngle = F1{at[2]};
  point.leftVelocity = F1{at[3]};
  point.time = F1{time};
  const D1 drive = lanes::driveArgument<1>(p, point);
  const D4 sines = sine4(D4{at[0], at[2], drive[0], 0});
  F1 right, left;
  lanes::slopesFromSines<1>(p, point, lanes::librarySine<1>(D1{sines[0]}),
                            lanes::librarySine<1>(D1{sines[1]}), drive, D1{sines[2]}, control,
                            right, left);
  return F4{at[1], right[0], at[3], left[0]};
}

void add(GuardStats& total, const GuardStats& part) {
  total.formulas += part.formulas;
  total.fallbacks += part.fallbacks;
}

}  // namespace

void guardedRk4StepAvx2(const PendulumParams& params, SimState& state, GuardStats& stats) {
  const lanes::LaneParams<1> p = lanes::oneLane(params);
  // Until the final combination an error leaves the state as it was: raised at once.
  lanes::LaneControl<1> one;
  one.rethrow = true;
  lanes::LaneControl<4> four;
  four.rethrow = true;
  lanes::LaneControl<4> last;
  const F4 y = {state.rightAngle, state.rightVelocity, state.leftAngle, state.leftVelocity};
  const F4 half = F4{} + params.halfStep;
  const F4 full = F4{} + params.stepSize;
  stats.formulas += lanes::kFormulasPerStep;
  F4 next;
  try {
    const F4 k1 = slopesAt(p, y, state.time, one);
    F4 at = lanes::advanced<4>(half, k1, y, four);
    const float halfTime = lanes::timeAfter<1>(F1{state.time}, F1{params.halfStep}, one)[0];
    const F4 k2 = slopesAt(p, at, halfTime, one);
    at = lanes::advanced<4>(half, k2, y, four);
    const F4 k3 = slopesAt(p, at, halfTime, one);
    at = lanes::advanced<4>(full, k3, y, four);
    const float fullTime = lanes::timeAfter<1>(F1{state.time}, F1{params.stepSize}, one)[0];
    const F4 k4 = slopesAt(p, at, fullTime, one);
    next = lanes::combined<4>(k1, k2, k3, k4, F4{} + params.sixthStep, y, last);
  } catch (const RunError&) {
    add(stats, one.stats);
    add(stats, four.stats);
    throw;
  }
  add(stats, one.stats);
  add(stats, four.stats);
  add(stats, last.stats);
  // The reference writes the four values in this order and stops at an error.
  float* const targets[] = {&state.rightAngle, &state.rightVelocity, &state.leftAngle,
                            &state.leftVelocity};
  for (int j = 0; j < 4; ++j) {
    if (last.error[j] != 0) throw last.firstError;
    *targets[j] = next[j];
  }
}

void stepBatchAvx2(std::span<Trajectory> trajectories, std::int64_t steps, GuardStats& stats,
                   StepObserver* observer) {
  lanes::runBatch<4, Avx2Sine, 2>(trajectories, steps, stats, observer);
}

}  // namespace pendula

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

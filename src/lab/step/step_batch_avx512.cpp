// The batch kernel on 8 lanes of AVX-512 with SLEEF's vector sine; only this file's
// functions use AVX-512, and only CPUs that have them call it.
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
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif

// sleef.h declares its vector functions only when the whole file is compiled for their
// instruction set, which would let inline library code compiled for it reach other
// callers; the one function used here is declared as libsleef exports it.
extern "C" __m512d Sleef_sind8_u10avx512f(__m512d);

#include "lab/step/step_lanes_batch.h"

namespace pendula {

namespace {

// The double sine with SLEEF's documented bound of 1.0 ULP, eight lanes at a time.
struct Avx512Sine {
  static constexpr bool kCosine = false;
  using D = lanes::Types<8>::D;
  [[gnu::always_inline]] static inline D sin(D x) { return Sleef_sind8_u10avx512f(x); }
};

}  // namespace

void stepBatchAvx512(std::span<Trajectory> trajectories, std::int64_t steps, GuardStats& stats,
                     StepObserver* observer) {
  lanes::runBatch<8, Avx512Sine>(trajectories, steps, stats, observer);
}

}  // namespace pendula

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

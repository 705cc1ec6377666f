// The AVX2 lanes of the ode model: the Ops of ode_lanes.h, ode_tangent_lanes.h and
// ode_batch_lanes.h on four doubles, with the sine, cosine and logarithm of four lanes
// given as a class. Include it after `#pragma GCC target("avx2")`.
#pragma once

#include <x86intrin.h>

#include <cstdint>

namespace pendula::lab::ode {
namespace {

// Functions::sine, cosine and logarithm of an __m256d give its four lanes' values.
template <class Functions>
struct Avx2Ops {
  static constexpr int kLanes = 4;
  using V = double __attribute__((vector_size(32)));

  [[gnu::always_inline]] static inline V splat(double x) { return V{} + x; }
  [[gnu::always_inline]] static inline V sine(V x) { return Functions::sine(x); }
  [[gnu::always_inline]] static inline V cosine(V x) { return Functions::cosine(x); }
  [[gnu::always_inline]] static inline V logarithm(V x) { return Functions::logarithm(x); }
  [[gnu::always_inline]] static inline V squareRoot(V x) { return _mm256_sqrt_pd(x); }
  [[gnu::always_inline]] static inline V nearest(V x) {
    return _mm256_round_pd(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  }
  [[gnu::always_inline]] static inline auto finite(V x) { return x - x == 0; }
  template <class Mask>
  [[gnu::always_inline]] static inline std::uint32_t bits(Mask mask) {
    return static_cast<std::uint32_t>(_mm256_movemask_pd(reinterpret_cast<V>(mask)));
  }
};

}  // namespace
}  // namespace pendula::lab::ode

// The ode model's batch kernel on AVX-512, eight doubles at a time, with SLEEF's
// deterministic sine, cosine and logarithm; only this file's functions use AVX-512, and
// only CPUs that have it call them. No FMA: every lane rounds each operation as the
// scalar kernel does.
#include <x86intrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "lab/step/ode/ode_batch.h"
#include "lab/step/ode/ode_batch_kernels.h"
#include "lab/step/ode/ode_model.h"
#include "lab/step/ode/ode_sine.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif

// sleef.h declares its vector functions only when the whole file is compiled for their
// instruction set; the ones used here are declared as libsleef exports them.
extern "C" __m512d Sleef_cinz_sind8_u35avx512fnofma(__m512d);
extern "C" __m512d Sleef_cinz_sind8_u10avx512fnofma(__m512d);
extern "C" __m512d Sleef_cinz_cosd8_u35avx512fnofma(__m512d);
extern "C" __m512d Sleef_cinz_cosd8_u10avx512fnofma(__m512d);
extern "C" __m512d Sleef_cinz_logd8_u35avx512fnofma(__m512d);

#include "lab/step/ode/ode_batch_lanes.h"

namespace pendula::lab {

namespace {

// The scalar kernel's rule lane by lane: the 3.5-ULP form within kFastSineRange, else
// the 1-ULP form, which is computed only when some lane needs it.
template <__m512d (*fast)(__m512d), __m512d (*accurate)(__m512d)>
[[gnu::always_inline]] inline __m512d byRange(__m512d x) {
  const __m512d quick = fast(x);
  const __mmask8 within =
      _mm512_cmp_pd_mask(_mm512_abs_pd(x), _mm512_set1_pd(ode::kFastSineRange), _CMP_LE_OQ);
  if (within == 0xFF) [[likely]]
    return quick;
  return _mm512_mask_blend_pd(within, accurate(x), quick);
}

[[gnu::always_inline]] inline __m512d sine8(__m512d x) {
  return byRange<Sleef_cinz_sind8_u35avx512fnofma, Sleef_cinz_sind8_u10avx512fnofma>(x);
}

// 1 within kUnitCosineRange of zero, as in the scalar kernel.
[[gnu::always_inline]] inline __m512d cosine8(__m512d x) {
  const __m512d value =
      byRange<Sleef_cinz_cosd8_u35avx512fnofma, Sleef_cinz_cosd8_u10avx512fnofma>(x);
  const __mmask8 unit =
      _mm512_cmp_pd_mask(_mm512_abs_pd(x), _mm512_set1_pd(ode::kUnitCosineRange), _CMP_LT_OQ);
  return _mm512_mask_blend_pd(unit, value, _mm512_set1_pd(1));
}

struct Avx512Ops {
  static constexpr int kLanes = 8;
  using V = double __attribute__((vector_size(64)));

  [[gnu::always_inline]] static inline V splat(double x) { return V{} + x; }
  [[gnu::always_inline]] static inline V sine(V x) { return sine8(x); }
  [[gnu::always_inline]] static inline V cosine(V x) { return cosine8(x); }
  [[gnu::always_inline]] static inline V logarithm(V x) {
    return Sleef_cinz_logd8_u35avx512fnofma(x);
  }
  // The masked forms: the unmasked ones start from an undefined register, which GCC
  // warns of.
  [[gnu::always_inline]] static inline V squareRoot(V x) { return _mm512_mask_sqrt_pd(x, 0xFF, x); }
  [[gnu::always_inline]] static inline V nearest(V x) {
    return _mm512_mask_roundscale_pd(x, 0xFF, x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  }
  [[gnu::always_inline]] static inline auto finite(V x) { return x - x == 0; }
  template <class Mask>
  [[gnu::always_inline]] static inline std::uint32_t bits(Mask mask) {
    const __m512i m = reinterpret_cast<__m512i>(mask);
    return static_cast<std::uint32_t>(_mm512_test_epi64_mask(m, m));
  }
};

}  // namespace

void odeStepBatchAvx512(std::span<OdeTrajectory> trajectories, const OdeBatchCarry& carry,
                        std::int64_t steps, OdeStepObserver* observer) {
  ode::runBatch<Avx512Ops>(trajectories, steps, observer, carry);
}

void odeLaneValuesAvx512(OdeLaneFunction function, std::span<const double> x,
                         std::span<double> values) {
  for (std::size_t i = 0; i < x.size(); i += 8) {
    const std::size_t n = x.size() - i < 8 ? x.size() - i : 8;
    double in[8] = {}, out[8];
    std::memcpy(in, x.data() + i, n * sizeof(double));
    const Avx512Ops::V v = _mm512_loadu_pd(in);
    switch (function) {
      case OdeLaneFunction::Sine:
        _mm512_storeu_pd(out, Avx512Ops::sine(v));
        break;
      case OdeLaneFunction::Cosine:
        _mm512_storeu_pd(out, Avx512Ops::cosine(v));
        break;
      case OdeLaneFunction::Logarithm:
        _mm512_storeu_pd(out, Avx512Ops::logarithm(v));
        break;
    }
    std::memcpy(values.data() + i, out, n * sizeof(double));
  }
}

}  // namespace pendula::lab

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

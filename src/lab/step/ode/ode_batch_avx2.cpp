// The ode model's batch kernel on AVX2, four doubles at a time, with SLEEF's
// deterministic sine, cosine and logarithm; only this file's functions use AVX2, and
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
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

// sleef.h declares its vector functions only when the whole file is compiled for their
// instruction set; the ones used here are declared as libsleef exports them.
extern "C" __m256d Sleef_cinz_sind4_u35avx(__m256d);
extern "C" __m256d Sleef_cinz_sind4_u10avx(__m256d);
extern "C" __m256d Sleef_cinz_cosd4_u35avx(__m256d);
extern "C" __m256d Sleef_cinz_cosd4_u10avx(__m256d);
extern "C" __m256d Sleef_cinz_logd4_u35avx(__m256d);

#include "lab/step/ode/ode_avx2_ops.h"
#include "lab/step/ode/ode_batch_lanes.h"

namespace pendula::lab {

namespace {

// The scalar kernel's rule lane by lane: the 3.5-ULP form within kFastSineRange, else
// the 1-ULP form, which is computed only when some lane needs it.
template <__m256d (*fast)(__m256d), __m256d (*accurate)(__m256d)>
[[gnu::always_inline]] inline __m256d byRange(__m256d x) {
  const __m256d quick = fast(x);
  const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
  const __m256d within = _mm256_cmp_pd(magnitude, _mm256_set1_pd(ode::kFastSineRange), _CMP_LE_OQ);
  if (_mm256_movemask_pd(within) == 0xF) [[likely]]
    return quick;
  return _mm256_blendv_pd(accurate(x), quick, within);
}

struct DeterministicFunctions {
  [[gnu::always_inline]] static inline __m256d sine(__m256d x) {
    return byRange<Sleef_cinz_sind4_u35avx, Sleef_cinz_sind4_u10avx>(x);
  }
  // 1 within kUnitCosineRange of zero, as in the scalar kernel.
  [[gnu::always_inline]] static inline __m256d cosine(__m256d x) {
    const __m256d value = byRange<Sleef_cinz_cosd4_u35avx, Sleef_cinz_cosd4_u10avx>(x);
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
    const __m256d unit =
        _mm256_cmp_pd(magnitude, _mm256_set1_pd(ode::kUnitCosineRange), _CMP_LT_OQ);
    return _mm256_blendv_pd(value, _mm256_set1_pd(1), unit);
  }
  [[gnu::always_inline]] static inline __m256d logarithm(__m256d x) {
    return Sleef_cinz_logd4_u35avx(x);
  }
};

// One register of four lanes at a time: two stepped side by side measured no faster.
using Ops = ode::Avx2Ops<DeterministicFunctions>;

}  // namespace

void odeStepBatchAvx2(std::span<OdeTrajectory> trajectories, const OdeBatchCarry& carry,
                      std::int64_t steps, OdeStepObserver* observer) {
  ode::runBatch<Ops>(trajectories, steps, observer, carry);
}

void odeLaneValuesAvx2(OdeLaneFunction function, std::span<const double> x,
                       std::span<double> values) {
  for (std::size_t i = 0; i < x.size(); i += 4) {
    const std::size_t n = x.size() - i < 4 ? x.size() - i : 4;
    double in[4] = {}, out[4];
    std::memcpy(in, x.data() + i, n * sizeof(double));
    const __m256d v = _mm256_loadu_pd(in);
    switch (function) {
      case OdeLaneFunction::Sine:
        _mm256_storeu_pd(out, DeterministicFunctions::sine(v));
        break;
      case OdeLaneFunction::Cosine:
        _mm256_storeu_pd(out, DeterministicFunctions::cosine(v));
        break;
      case OdeLaneFunction::Logarithm:
        _mm256_storeu_pd(out, DeterministicFunctions::logarithm(v));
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

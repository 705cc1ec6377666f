// The sine of the ode model: SLEEF's deterministic functions (the "cinz" forms, which
// use no fused multiply-add and give the same bits in their scalar, AVX and AVX-512
// builds), the 3.5-ULP form within 1e14 of zero and the 1-ULP form beyond, chosen for
// each lane by its own argument. The tangent step's cosine follows the same rule, but
// is 1 within 2^-27 of zero, its value rounded (the 3.5-ULP forms of AVX and AVX-512
// give 1 - 2^-53 for some arguments from -5.3e-16 to -3.3e-16, where the scalar form
// gives 1); its logarithm is SLEEF's deterministic 3.5-ULP form.
#pragma once

extern "C" double Sleef_cinz_sind1_u35purec(double);
extern "C" double Sleef_cinz_sind1_u10purec(double);
extern "C" double Sleef_cinz_cosd1_u35purec(double);
extern "C" double Sleef_cinz_cosd1_u10purec(double);
extern "C" double Sleef_cinz_logd1_u35purec(double);

namespace pendula::lab::ode {

inline constexpr double kFastSineRange = 1e14;

inline double scalarSine(double x) {
  const double magnitude = x < 0 ? -x : x;
  return magnitude <= kFastSineRange ? Sleef_cinz_sind1_u35purec(x) : Sleef_cinz_sind1_u10purec(x);
}

inline constexpr double kUnitCosineRange = 0x1p-27;

inline double scalarCosine(double x) {
  const double magnitude = x < 0 ? -x : x;
  if (magnitude < kUnitCosineRange) return 1;
  return magnitude <= kFastSineRange ? Sleef_cinz_cosd1_u35purec(x) : Sleef_cinz_cosd1_u10purec(x);
}

inline double scalarLogarithm(double x) { return Sleef_cinz_logd1_u35purec(x); }

}  // namespace pendula::lab::ode

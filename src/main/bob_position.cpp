// The bob position in double precision with an error bound, and the extended-precision
// formula where the bound cannot prove the float.
//
// Each coordinate is base + sign * rod * t with t the sine or the cosine of a float
// angle. The reference computes t by sincosl (glibc: its general argument reduction
// for every finite angle; the manual's known maximal error 1 ulp, of which we allow
// 8, i.e. 2^-60 |t|), then the product and the sum in extended precision (each within
// 2^-64 of its magnitude) and rounds to float. Here t comes from SLEEF's
// Sleef_sincos_u10, documented within 1.0 ULP (at most 2^-51 |t| of the computed value),
// and the product and the sum round in double (2^-53 each). With p = rod * t and
// r = base + sign * p as computed in double, both results lie within
//   B = (2^-51 + 2^-60) |p| + (2^-53 + 2^-64)(|p| + |r|) + 2^-900
// of the exact value (the last term covers any underflow of the product). If both ends
// of [r - B, r + B], widened for their own rounding, round to the same finite float,
// that float is the reference's; otherwise the coordinate is computed as before.
#include "main/bob_position.h"

#include <sleef.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "services/runtime/number_forms.h"

namespace pendula {

namespace {

// The float that base + sign * rod * t rounds to in both precisions, if the bound
// proves one.
bool provenCoordinate(double base, double sign, float rod, double t, float& out) {
  const double p = rod * t;
  const double r = base + sign * p;
  const double bound = (0x1p-51 + 0x1p-60) * std::fabs(p) +
                       (0x1p-53 + 0x1p-64) * (std::fabs(p) + std::fabs(r)) + 0x1p-900;
  const double reach = bound * (1 + 0x1p-20) + std::fabs(r) * 0x1p-52;
  const double low = r - reach;
  const double high = r + reach;
  if (!(low >= -FLT_MAX && high <= FLT_MAX)) return false;
  const float lowFloat = static_cast<float>(low);
  if (std::bit_cast<std::uint32_t>(lowFloat) !=
      std::bit_cast<std::uint32_t>(static_cast<float>(high))) {
    return false;
  }
  out = lowFloat;
  return true;
}

}  // namespace

BobPosition bobPosition(float angle, float rod, int* fallbacks) {
  using L = long double;
  const Sleef_double2 sineCosine = Sleef_sincos_u10(angle);
  BobPosition position{};
  const bool uProven = provenCoordinate(400, 1, rod, sineCosine.x, position.u);
  const bool vProven = provenCoordinate(120, -1, rod, sineCosine.y, position.v);
  if (uProven && vProven) return position;
  if (fallbacks != nullptr) *fallbacks += !uProven + !vProven;
  L sine, cosine;
  ::sincosl(angle, &sine, &cosine);
  if (!uProven) position.u = storeSingle(400 + L{rod} * sine);
  if (!vProven) position.v = storeSingle(120 - L{rod} * cosine);
  return position;
}

}  // namespace pendula

// The guarded step on N lanes of doubles: every stored formula of rk4Step in double
// precision with a proven error bound, kept only where the bound shows that the
// reference's extended-precision value rounds to the same float.
//
// Why the kept floats are the reference's floats
// ----------------------------------------------
// Every stored formula of the reference evaluates an expression of floats in extended
// precision (64-bit mantissa, unit roundoff v = 2^-64) to a value e and rounds e to the
// nearest float (ties to even), raising error 6 where that float would be infinite or e
// is NaN. Here the same expression, operation for operation in the same order, runs in
// double (unit roundoff u = 2^-53) to a value d. Let X be the exact value of the
// expression (exact arithmetic, exact sines). A running bound B per formula satisfies
// |d - X| + |e - X| <= B, so both d and e lie in [d - B, d + B]. Rounding to float is
// monotonic, so when the two ends round to the same float (compared bit for bit, which
// tells -0 from +0) and that float is finite, every value of the interval, e among them,
// rounds to it: the reference stores that float and raises nothing. Otherwise the
// formula runs again through the reference's own function, which gives its value or
// raises its error 6 at the same formula. A NaN or infinite d fails the test as well.
//
// The bound counts each rounding. For a rounded operation r = fl(x) without underflow
// |r - x| <= u|r| (v|r| in extended). Products of two floats (24-bit mantissas) are
// exact in both formats and cannot underflow (|p| >= 2^-298) or overflow (|p| < 2^256),
// so the friction products, step * slope and the drive argument frequency * time are
// exact, and the sines of both paths take the very same argument. Sums never lose
// anything to underflow (a subnormal sum is exact). The errors of the operands carry
// over: a product by a float c carries |c| times its operand's error, which is at most
// the operand's relative bound times the product. The sines:
//   - SLEEF's Sleef_sin_u10 and its vector forms are documented with an error bound of
//     1.0 ULP for arguments in [-1e+299, 1e+299]; every argument here is below 2^256.
//     The faster Sleef_sin_u35 forms are documented with 3.5 ULP; a kernel takes them
//     only where every argument of the call lies within [-1e+14, 1e+14] (the range of
//     the older documentation, the narrowest given) and the u10 form otherwise.
//     3.5 ULP of the exact sine s is at most 3.5 * 2^-52 |s|, and with
//     |s| <= |d|(1 + 2^-49) below 2^-50 |d|, plus 3.5 * 2^-1074 where the result is
//     subnormal.
//   - glibc's sinl reduces its argument with a multi-precision 2/pi for every finite
//     argument (that general reduction is what makes it slow), so no argument is too
//     large for its bound; the glibc manual's table of known maximal errors gives 1 ulp
//     for the x86-64 long double sine, within the library's stated goal of a few ulp.
//     We allow 8 ulp: 8 * 2^-63 |s| = 2^-60 |s|.
// So every sine contributes kSine = 2^-50 + 2^-60 times its magnitude, every rounded sum
// or product kRound = u + v times its magnitude (the extended intermediates differ from
// the double ones only in their last bits, which the final slack factor covers), and a
// formula with a sine or an underflowing product adds kTiny = 2^-900, far above the
// absolute error of any subnormal result and far below any float; it is left out where
// the sines' arguments are zero, whose sines are exact zeros in both libraries (C99).
// Per formula (|.| of the double intermediates):
//   right velocity slope  a = -fR*vR (exact), sR = sin aR, b = a - sR, c1 = aL - aR,
//                         c2 = c1 * coupling, e1 = b + c2, g = sin(freq*t), h = g * amp,
//                         r = e1 + h:
//                         B = E(sR) + kSine|h| + kRound(|b| + 2|c2| + |e1| + |h| + |r|)
//                             + kTiny
//                         (c2 carries the rounding of c1 and its own: 2 |c2|; E(sR) is
//                         the bound of the sine, kSine|sR| for the library's, and see
//                         sineFrom for the sines a batch takes at a step's later points)
//   left velocity slope   B = E(sL) + kRound(|b| + 2|c2| + |r|) + kTiny
//   time                  r = t + step, with the exact rounding error err of the double
//                         sum (two-sum): B = |err| + v(|r| + |err|), and 0 where
//                         err = 0: a sum exact in double is exact in extended precision
//                         as well
//   advanced value        r = step*k (exact) + y, one rounding of the exact sum X in
//                         each path: |r - X| <= u|r| and |e - X| <= v|X|, so
//                         |e - r| < 1.001 * 2^-53 |r|. The ends are taken at
//                         r -+ 2^-51 |r| directly (an exact power-of-two scaling, and
//                         0 for r = 0, which only an exact cancellation gives, alike in
//                         both paths); rounding an end moves it by at most 2^-53 |r|,
//                         so the ends still hold e
//   combination           s1 = k1 + k4, s3 = (k2 + k3) * 2, s4 = s1 + s3, p = s4 * h6,
//                         r = p + y:
//                         B = kRound(|h6|(|s1| + |s3| + |s4|) + |p| + |r|)
//                             + kTiny(|s1| + |s3| + |s4|)
// A formula whose bound is 0 had only exact operations on the same operands in both
// paths, so even the sign of a zero agrees; the kTiny terms make a zero that came out
// of rounded operations fall back instead. The bound is evaluated in double itself: it
// is multiplied by 1 + 2^-20 and widened by 2^-52 |d|, which covers the roundings of
// computing B and of the two ends d - B and d + B.
//
// One trajectory settles each formula as it goes (LaneControl): where the ends differ,
// the reference formula runs at once. A batch gathers the checks of a whole step
// (StepCheck) and gives a lane that failed any of them the step again on its own, from
// the state before it; the values computed after its first unproven formula are thrown
// away with the rest of that step.
//
// This header is compiled into each file that instantiates it, once per instruction
// set; its functions are internal to that file so that no code compiled for AVX2 or
// AVX-512 can be picked by the linker for a caller on another CPU.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <span>

#include "lab/step/guarded_step.h"
#include "main/pendulum_model.h"
#include "services/runtime/errors.h"

namespace pendula::lanes {
namespace {

constexpr double kSine = 0x1p-50 + 0x1p-60;
constexpr double kRound = 0x1p-53 + 0x1p-64;
constexpr double kTiny = 0x1p-900;
constexpr double kSlack = 1 + 0x1p-20;
constexpr double kWiden = 0x1p-52;

template <int N>
struct Types {
  typedef double D __attribute__((vector_size(8 * N)));
  typedef float F __attribute__((vector_size(4 * N)));
  typedef std::int64_t M __attribute__((vector_size(8 * N)));
  typedef std::int32_t I __attribute__((vector_size(4 * N)));
};

// The parameters and the integrated values of N trajectories, lane by lane.
template <int N>
struct LaneParams {
  using F = typename Types<N>::F;
  F rightFriction, driveAmplitude, driveFrequency, leftFriction, coupling;
  F stepSize, halfStep, sixthStep;
  const PendulumParams* params[N];
};

template <int N>
struct LaneState {
  using F = typename Types<N>::F;
  F rightAngle, rightVelocity, leftAngle, leftVelocity, time;
};

// The parameters of one trajectory as a single lane.
inline LaneParams<1> oneLane(const PendulumParams& params) {
  LaneParams<1> p;
  p.rightFriction[0] = params.rightFriction;
  p.driveAmplitude[0] = params.driveAmplitude;
  p.driveFrequency[0] = params.driveFrequency;
  p.leftFriction[0] = params.leftFriction;
  p.coupling[0] = params.coupling;
  p.stepSize[0] = params.stepSize;
  p.halfStep[0] = params.halfStep;
  p.sixthStep[0] = params.sixthStep;
  p.params[0] = &params;
  return p;
}

template <int N>
[[gnu::always_inline]] inline typename Types<N>::D widen(typename Types<N>::F f) {
  // GCC 12 splits the generic conversion of four floats in two halves and a merge
  // through memory; there the one instruction that does it is asked for by name.
#if defined(__GNUC__) && !defined(__clang__)
  if constexpr (N == 4) return __builtin_ia32_cvtps2pd256(f);
#endif
  return __builtin_convertvector(f, typename Types<N>::D);
}

template <int N>
[[gnu::always_inline]] inline typename Types<N>::D magnitude(typename Types<N>::D x) {
  using M = typename Types<N>::M;
  return (typename Types<N>::D)((M)x & 0x7fffffffffffffffLL);
}

// One bit per lane whose mask element is set.
template <int N>
[[gnu::always_inline]] inline std::uint32_t laneBits(typename Types<N>::M mask) {
  if constexpr (N == 1) {
    return mask[0] != 0;
  } else if constexpr (N == 4) {
    return static_cast<std::uint32_t>(__builtin_ia32_movmskpd256((typename Types<4>::D)mask));
  } else {
    std::uint32_t bits = 0;
    for (int lane = 0; lane < N; ++lane)
      bits |= static_cast<std::uint32_t>(mask[lane] != 0) << lane;
    return bits;
  }
}

template <int N>
[[gnu::always_inline]] inline std::uint32_t laneBits(typename Types<N>::I mask) {
  if constexpr (N == 1) {
    return mask[0] != 0;
  } else if constexpr (N == 4) {
    return static_cast<std::uint32_t>(__builtin_ia32_movmskps((typename Types<4>::F)mask));
  } else if constexpr (N == 8) {
    return static_cast<std::uint32_t>(__builtin_ia32_movmskps256((typename Types<8>::F)mask));
  } else {
    std::uint32_t bits = 0;
    for (int lane = 0; lane < N; ++lane)
      bits |= static_cast<std::uint32_t>(mask[lane] != 0) << lane;
    return bits;
  }
}

// The floats that the two ends of [d - reach, d + reach] round to. Where they are one
// finite float, the reference value, which lies between them, rounds to it as well.
template <int N>
struct Ends {
  typename Types<N>::F low, high;
};

template <int N>
[[gnu::always_inline]] inline Ends<N> ends(typename Types<N>::D d, typename Types<N>::D reach) {
  using F = typename Types<N>::F;
  return {__builtin_convertvector(d - reach, F), __builtin_convertvector(d + reach, F)};
}

// How far the ends lie from d for a bound: a zero bound says d is the exact value
// itself; any other gets the slack.
template <int N>
[[gnu::always_inline]] inline typename Types<N>::D reachOf(typename Types<N>::D d,
                                                           typename Types<N>::D bound) {
  using T = Types<N>;
  const typename T::D reach = bound * kSlack + magnitude<N>(d) * kWiden;
  return (typename T::D)((typename T::M)reach & (bound != 0));
}

// A bit for each lane whose ends are the same finite float, compared bit for bit so
// that -0 and +0 differ. An end beyond the float range converts to an infinity and a
// NaN to a NaN; neither is finite.
template <int N>
[[gnu::always_inline]] inline std::uint32_t provenLanes(const Ends<N>& e) {
  using I = typename Types<N>::I;
  const I low = (I)e.low;
  return laneBits<N>(low == (I)e.high) & laneBits<N>((low & 0x7fffffff) < 0x7f800000);
}

// The slow path of `settle`: lane by lane, the reference formula.
template <int N, class Control, class Reference>
[[gnu::noinline]] void fallBack(std::uint32_t lanes, typename Types<N>::F& out, Control& control,
                                Reference& reference) {
  for (int lane = 0; lane < N; ++lane) {
    if (!(lanes >> lane & 1u)) continue;
    ++control.stats.fallbacks;
    if (control.rethrow) {
      out[lane] = reference(lane);
      continue;
    }
    try {
      out[lane] = reference(lane);
    } catch (const RunError& error) {
      control.alive &= ~(1u << lane);
      control.error[lane] = error.code;
      if (control.firstError.code == 0) control.firstError = error;
    }
  }
}

// What the lanes are doing, for a step that settles every formula as it goes: `alive`
// has a bit per running lane; a fallback that raises ends its lane or, with `rethrow`,
// goes on to the caller.
template <int N>
struct LaneControl {
  std::uint32_t alive = (1u << N) - 1;
  int error[N] = {};
  RunError firstError{0, 0};  // the first error a lane raised
  bool rethrow = false;
  GuardStats stats;

  // The proven floats of a formula in `out`, the others by `reference(lane)`.
  template <class Reference>
  [[gnu::always_inline]] inline void settle(const Ends<N>& e, typename Types<N>::F& out,
                                            Reference&& reference) {
    out = e.low;
    const std::uint32_t unproven = ~provenLanes<N>(e) & alive;
    if (unproven == 0) [[likely]]
      return;
    fallBack<N>(unproven, out, *this, reference);
  }
};

// The checks of a whole step of a batch, gathered without a branch: each formula
// keeps its low end, and a lane any of whose formulas was not proven takes the step
// again on its own (its values from the first unproven formula on mean nothing).
template <int N>
struct StepCheck {
  using I = typename Types<N>::I;
  I same = I{} - 1;  // all bits set while every formula's ends agree
  I largest{};       // the largest magnitude bits of any kept float

  template <class Reference>
  [[gnu::always_inline]] inline void settle(const Ends<N>& e, typename Types<N>::F& out,
                                            Reference&&) {
    out = e.low;
    const I low = (I)e.low;
    same &= (I)(low == (I)e.high);
    const I magnitudeBits = low & 0x7fffffff;
    largest = largest > magnitudeBits ? largest : magnitudeBits;
  }

  // The lanes with a formula whose ends differ or are not finite.
  std::uint32_t unproven() const {
    return (~laneBits<N>(same) | laneBits<N>(largest >= 0x7f800000)) & ((1u << N) - 1);
  }
};

template <int N>
EvaluationPoint pointOf(const LaneState<N>& at, int lane) {
  return {at.rightAngle[lane], at.rightVelocity[lane], at.leftAngle[lane], at.leftVelocity[lane],
          at.time[lane]};
}

// The two velocity slopes at `at` from the sines of the right angle, the left angle and
// the drive argument; the angle slopes are the velocities themselves.
// The drive argument frequency * time: a product of two floats, exact in double.
template <int N>
[[gnu::always_inline]] inline typename Types<N>::D driveArgument(const LaneParams<N>& p,
                                                                 const LaneState<N>& at) {
  return widen<N>(p.driveFrequency) * widen<N>(at.time);
}

// kTiny where a sine takes a nonzero argument; the sine of a zero is that zero in both
// libraries, exact, and then nothing can underflow.
template <int N>
[[gnu::always_inline]] inline typename Types<N>::D tinyUnless(typename Types<N>::D first,
                                                              typename Types<N>::D second) {
  using D = typename Types<N>::D;
  using M = typename Types<N>::M;
  return (D)((M)(D{} + kTiny) & ((first != 0) | (second != 0)));
}

// A sine of an angle and a bound of its error against the exact sine.
template <int N>
struct BoundedSine {
  typename Types<N>::D value, error;
};

// A sine from the library: its error bound is kSine times its magnitude.
template <int N>
[[gnu::always_inline]] inline BoundedSine<N> librarySine(typename Types<N>::D sine) {
  return {sine, kSine * magnitude<N>(sine)};
}

// The sine and cosine of a step's first angle (from the library, each within kSine of
// its magnitude), from which the sines at the step's later points follow.
template <int N>
struct AngleBase {
  typename Types<N>::D angle, sine, cosine;
};

// sin(a + d) = sin a cos d + cos a sin d for a later point's angle A and the first
// angle a of its step, where every lane has |d| <= 1/8 for d = A - a (rounded to
// double: |d - (A - a)| <= u|d|, and a sine moves by no more than its argument moves);
// else the library's sine of A. The float results need far less than double
// precision, so short series do, with an error bound that keeps to the magnitudes:
//   sin d and cos d come from their Taylor series through d^7 and d^8, which alternate
//   with falling terms for |d| < 1, so each is within its first left-out term,
//   |d|^9 / 9! and d^10 / 10!. Each is evaluated as t + q with t = d or 1 and
//   q = (d z) P(z) or z P(z), z = d^2 <= 1/64, P by Horner's rule on coefficients that
//   are rounded once: every step's sum is dominated by its coefficient, so P is within
//   3u |P|, q within 8u |q|, and the final sum adds u |t + q|. With |q| <= 0.003 |d| or
//   0.008 that makes sin d within 1.03u |d| and cos d within 1.07u of the series.
//   The products S cos d and C sin d by the library's S and C and their sum add u of
//   each magnitude (|S cos d| <= S, |C sin d| <= 1.003 C |d|); the library's errors
//   (kSine of S and C) carry over times |cos d| and |sin d|; the errors of cos d and
//   sin d carry over times |sin a| <= 2S and |cos a| <= 2C. The reference's own sine of
//   A (2^-60 of it, see above) adds 2^-59 |value|, and kTiny stands for whatever
//   underflows. Together:
//     B = S (1.01 kSine + 3.2u + 2.002 z^5 / 10!) + C |d| (1.01 kSine + 3.1u
//         + 2.002 z^4 / 9!) + u |d| + (u + 2^-59) |value| + kTiny,
//   with u counted as kRound and z^4, z^5 within 7u of their exact values (the 0.002).
//   A lane whose A is zero takes the exact sine of a zero, the zero itself.
template <int N, class Sine>
[[gnu::always_inline]] inline BoundedSine<N> sineFrom(const AngleBase<N>& base,
                                                      typename Types<N>::F angle) {
  using D = typename Types<N>::D;
  using M = typename Types<N>::M;
  constexpr double kFirst = 1.01 * kSine + 3.2 * kRound;
  constexpr double kSecond = 1.01 * kSine + 3.1 * kRound;
  constexpr double kCosineLeftOut = 2.002 / 3628800;
  constexpr double kSineLeftOut = 2.002 / 362880;
  constexpr double kValue = kRound + 0x1p-59;
  const D at = widen<N>(angle);
  const D d = at - base.angle;
  const D size = magnitude<N>(d);
  if (laneBits<N>((M)(size <= 0.125)) != (1u << N) - 1) return librarySine<N>(Sine::sin(at));
  const D z = d * d;
  const D sinD = d + (d * z) * ((z * (-1.0 / 5040) + 1.0 / 120) * z - 1.0 / 6);
  const D cosD = 1.0 + z * (((z * (1.0 / 40320) - 1.0 / 720) * z + 1.0 / 24) * z - 0.5);
  const D value = base.sine * cosD + base.cosine * sinD;
  const D z4 = (z * z) * (z * z);
  const D error = magnitude<N>(base.sine) * (kFirst + z4 * z * kCosineLeftOut) +
                  (magnitude<N>(base.cosine) * size) * (kSecond + z4 * kSineLeftOut) +
                  size * kRound + magnitude<N>(value) * kValue + kTiny;
  const M zero = at == 0;
  return {(D)((zero & (M)at) | (~zero & (M)value)), (D)(~zero & (M)error)};
}

template <int N, class Control>
[[gnu::always_inline]] inline void slopesFromSines(
    const LaneParams<N>& p, const LaneState<N>& at, BoundedSine<N> rightSine,
    BoundedSine<N> leftSine, typename Types<N>::D driveArgument, typename Types<N>::D driveSine,
    Control& control, typename Types<N>::F& right, typename Types<N>::F& left) {
  using D = typename Types<N>::D;
  const D aR = widen<N>(at.rightAngle), vR = widen<N>(at.rightVelocity);
  const D aL = widen<N>(at.leftAngle), vL = widen<N>(at.leftVelocity);
  const D coupling = widen<N>(p.coupling);
  {
    const D b = (-widen<N>(p.rightFriction)) * vR - rightSine.value;
    const D c2 = (aL - aR) * coupling;
    const D e1 = b + c2;
    const D h = driveSine * widen<N>(p.driveAmplitude);
    const D r = e1 + h;
    const D bound = rightSine.error + kSine * magnitude<N>(h) +
                    kRound * (magnitude<N>(b) + 2 * magnitude<N>(c2) + magnitude<N>(e1) +
                              magnitude<N>(h) + magnitude<N>(r)) +
                    tinyUnless<N>(aR, driveArgument);
    control.settle(ends<N>(r, reachOf<N>(r, bound)), right, [&](int lane) {
      return rightVelocitySlope(*p.params[lane], pointOf(at, lane));
    });
  }
  {
    const D b = (-widen<N>(p.leftFriction)) * vL - leftSine.value;
    const D c2 = (aR - aL) * coupling;
    const D r = b + c2;
    const D bound = leftSine.error +
                    kRound * (magnitude<N>(b) + 2 * magnitude<N>(c2) + magnitude<N>(r)) +
                    tinyUnless<N>(aL, aL);
    control.settle(ends<N>(r, reachOf<N>(r, bound)), left,
                   [&](int lane) { return leftVelocitySlope(*p.params[lane], pointOf(at, lane)); });
  }
}

// The drive's argument frequency * time and its sine at the last point it was taken at.
// RK4's two middle points share a time, and the last point's time is the next step's
// first: such a point takes the sine it already has, where every lane's argument has the
// same bits (so a sine is never taken from another argument, nor of -0 for +0).
template <int N, class Sine>
struct Drive {
  using D = typename Types<N>::D;
  using M = typename Types<N>::M;
  D argument{};
  D sine{};
  bool known = false;

  [[gnu::always_inline]] inline void at(const LaneParams<N>& p, const LaneState<N>& point) {
    const D next = driveArgument<N>(p, point);
    if (known && laneBits<N>((M)next == (M)argument) == (1u << N) - 1) return;
    argument = next;
    sine = Sine::sin(next);
    known = true;
  }
};

// The slopes at a step's first point. With a sine that gives the cosine too, the first
// angles keep both for the sines at the later points.
template <int N, class Sine, class Control>
[[gnu::always_inline]] inline void firstSlopes(const LaneParams<N>& p, const LaneState<N>& at,
                                               Drive<N, Sine>& drive, Control& control,
                                               AngleBase<N>& rightBase, AngleBase<N>& leftBase,
                                               typename Types<N>::F& right,
                                               typename Types<N>::F& left) {
  drive.at(p, at);
  const typename Types<N>::D aR = widen<N>(at.rightAngle), aL = widen<N>(at.leftAngle);
  if constexpr (Sine::kCosine) {
    rightBase.angle = aR;
    Sine::sincos(aR, rightBase.sine, rightBase.cosine);
    leftBase.angle = aL;
    Sine::sincos(aL, leftBase.sine, leftBase.cosine);
    slopesFromSines<N>(p, at, librarySine<N>(rightBase.sine), librarySine<N>(leftBase.sine),
                       drive.argument, drive.sine, control, right, left);
  } else {
    slopesFromSines<N>(p, at, librarySine<N>(Sine::sin(aR)), librarySine<N>(Sine::sin(aL)),
                       drive.argument, drive.sine, control, right, left);
  }
}

// The slopes at a later point of the step.
template <int N, class Sine, class Control>
[[gnu::always_inline]] inline void laterSlopes(const LaneParams<N>& p, const LaneState<N>& at,
                                               Drive<N, Sine>& drive, Control& control,
                                               const AngleBase<N>& rightBase,
                                               const AngleBase<N>& leftBase,
                                               typename Types<N>::F& right,
                                               typename Types<N>::F& left) {
  drive.at(p, at);
  if constexpr (Sine::kCosine) {
    slopesFromSines<N>(p, at, sineFrom<N, Sine>(rightBase, at.rightAngle),
                       sineFrom<N, Sine>(leftBase, at.leftAngle), drive.argument, drive.sine,
                       control, right, left);
  } else {
    slopesFromSines<N>(p, at, librarySine<N>(Sine::sin(widen<N>(at.rightAngle))),
                       librarySine<N>(Sine::sin(widen<N>(at.leftAngle))), drive.argument,
                       drive.sine, control, right, left);
  }
}

// The bound of r = a + b for two exact doubles a and b: the double rounding error comes
// out exactly (two-sum), the extended rounding of the exact sum adds at most v times
// its magnitude, and a sum that is exact in double is exact in extended precision too,
// with a bound of 0.
template <int N>
[[gnu::always_inline]] inline typename Types<N>::D sumBound(typename Types<N>::D a,
                                                            typename Types<N>::D b,
                                                            typename Types<N>::D r) {
  using D = typename Types<N>::D;
  using M = typename Types<N>::M;
  const D bPart = r - a;
  const D error = magnitude<N>((a - (r - bPart)) + (b - bPart));
  const D extended = (D)((M)((magnitude<N>(r) + error) * 0x1p-64) & (error != 0));
  return error + extended;
}

// step * slope + value, guarded: the sum of two exact doubles rounded once, whose ends
// at 2^-51 |r| hold the reference value (see the top of this file).
template <int N, class Control>
[[gnu::always_inline]] inline typename Types<N>::F advanced(typename Types<N>::F step,
                                                            typename Types<N>::F slope,
                                                            typename Types<N>::F value,
                                                            Control& control) {
  using D = typename Types<N>::D;
  const D r = widen<N>(step) * widen<N>(slope) + widen<N>(value);
  typename Types<N>::F out;
  control.settle(ends<N>(r, magnitude<N>(r) * 0x1p-51), out,
                 [=](int lane) { return advancedValue(step[lane], slope[lane], value[lane]); });
  return out;
}

// time + step, guarded.
template <int N, class Control>
[[gnu::always_inline]] inline typename Types<N>::F timeAfter(typename Types<N>::F time,
                                                             typename Types<N>::F step,
                                                             Control& control) {
  using D = typename Types<N>::D;
  const D t = widen<N>(time);
  const D h = widen<N>(step);
  const D r = t + h;
  typename Types<N>::F out;
  control.settle(ends<N>(r, reachOf<N>(r, sumBound<N>(t, h, r))), out,
                 [=](int lane) { return advancedTime(time[lane], step[lane]); });
  return out;
}

// ((k1 + k4) + (k2 + k3) * 2) * sixthStep + value, guarded.
template <int N, class Control>
[[gnu::always_inline]] inline typename Types<N>::F combined(
    typename Types<N>::F k1, typename Types<N>::F k2, typename Types<N>::F k3,
    typename Types<N>::F k4, typename Types<N>::F sixthStep, typename Types<N>::F value,
    Control& control) {
  using D = typename Types<N>::D;
  const D s1 = widen<N>(k1) + widen<N>(k4);
  const D s3 = (widen<N>(k2) + widen<N>(k3)) * 2;
  const D s4 = s1 + s3;
  const D h6 = widen<N>(sixthStep);
  const D product = s4 * h6;
  const D r = product + widen<N>(value);
  const D sums = magnitude<N>(s1) + magnitude<N>(s3) + magnitude<N>(s4);
  const D bound =
      kRound * (magnitude<N>(h6) * sums + magnitude<N>(product) + magnitude<N>(r)) + kTiny * sums;
  typename Types<N>::F out;
  control.settle(ends<N>(r, reachOf<N>(r, bound)), out, [=](int lane) {
    return combinedSlopes(k1[lane], k2[lane], k3[lane], k4[lane], sixthStep[lane], value[lane]);
  });
  return out;
}

}  // namespace
}  // namespace pendula::lanes

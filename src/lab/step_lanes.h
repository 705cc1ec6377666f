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
//                         B = kSine(|sR| + |h|) + kRound(|b| + 2|c2| + |e1| + |h| + |r|)
//                             + kTiny
//                         (c2 carries the rounding of c1 and its own: 2 |c2|)
//   left velocity slope   B = kSine|sL| + kRound(|b| + 2|c2| + |r|) + kTiny
//   advanced value        r = step*k (exact) + y,  with the exact rounding error err of
//   time                  r = t + step             the double sum (two-sum):
//                         B = |err| + v(|r| + |err|), and 0 where err = 0: a sum exact
//                         in double is exact in extended precision as well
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
// This header is compiled into each file that instantiates it, once per instruction
// set; its functions are internal to that file so that no code compiled for AVX2 or
// AVX-512 can be picked by the linker for a caller on another CPU.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <span>

#include "lab/guarded_step.h"
#include "main/pendulum_model.h"
#include "services/errors.h"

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

// What the lanes are doing: `alive` has a bit per running lane; a fallback that raises
// ends its lane (batch) or goes on to the caller (one trajectory).
template <int N>
struct LaneControl {
  std::uint32_t alive = (1u << N) - 1;
  int error[N] = {};
  RunError firstError{0, 0};  // the first error a lane raised
  bool rethrow = false;
  GuardStats stats;
};

template <int N>
[[gnu::always_inline]] inline typename Types<N>::D widen(typename Types<N>::F f) {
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

// The float that d and the reference value both round to, where the bound proves one:
// the floats in `out`, and a bit for each lane whose float is proven.
template <int N>
[[gnu::always_inline]] inline std::uint32_t proven(typename Types<N>::D d,
                                                   typename Types<N>::D bound,
                                                   typename Types<N>::F& out) {
  using T = Types<N>;
  // A zero bound says d is the exact value itself; any other gets the slack.
  typename T::D reach = bound * kSlack + magnitude<N>(d) * kWiden;
  reach = (typename T::D)((typename T::M)reach & (bound != 0));
  const typename T::D low = d - reach;
  const typename T::D high = d + reach;
  // Ends beyond the float range convert to infinities (and NaN to NaN); those lanes are
  // not proven whatever their floats.
  const typename T::M inRange = (low >= -FLT_MAX) & (high <= FLT_MAX);
  const typename T::F lowFloat = __builtin_convertvector(low, typename T::F);
  const typename T::F highFloat = __builtin_convertvector(high, typename T::F);
  out = lowFloat;
  return laneBits<N>(inRange) & laneBits<N>((typename T::I)lowFloat == (typename T::I)highFloat);
}

// The slow path of `settle`: lane by lane, the reference formula.
template <int N, class Reference>
[[gnu::noinline]] void fallBack(std::uint32_t lanes, typename Types<N>::F& out,
                                LaneControl<N>& control, Reference& reference) {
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

// Replaces the unproven lanes of `out` by the reference formula `reference(lane)`.
template <int N, class Reference>
[[gnu::always_inline]] inline void settle(std::uint32_t provenLanes, typename Types<N>::F& out,
                                          LaneControl<N>& control, Reference&& reference) {
  const std::uint32_t unproven = ~provenLanes & control.alive;
  if (unproven == 0) [[likely]]
    return;
  fallBack<N>(unproven, out, control, reference);
}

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

template <int N>
[[gnu::always_inline]] inline void slopesFromSines(
    const LaneParams<N>& p, const LaneState<N>& at, typename Types<N>::D rightSine,
    typename Types<N>::D leftSine, typename Types<N>::D driveArgument,
    typename Types<N>::D driveSine, LaneControl<N>& control, typename Types<N>::F& right,
    typename Types<N>::F& left) {
  using D = typename Types<N>::D;
  const D aR = widen<N>(at.rightAngle), vR = widen<N>(at.rightVelocity);
  const D aL = widen<N>(at.leftAngle), vL = widen<N>(at.leftVelocity);
  const D coupling = widen<N>(p.coupling);
  {
    const D b = (-widen<N>(p.rightFriction)) * vR - rightSine;
    const D c2 = (aL - aR) * coupling;
    const D e1 = b + c2;
    const D h = driveSine * widen<N>(p.driveAmplitude);
    const D r = e1 + h;
    const D bound = kSine * (magnitude<N>(rightSine) + magnitude<N>(h)) +
                    kRound * (magnitude<N>(b) + 2 * magnitude<N>(c2) + magnitude<N>(e1) +
                              magnitude<N>(h) + magnitude<N>(r)) +
                    tinyUnless<N>(aR, driveArgument);
    settle<N>(proven<N>(r, bound, right), right, control,
              [&](int lane) { return rightVelocitySlope(*p.params[lane], pointOf(at, lane)); });
  }
  {
    const D b = (-widen<N>(p.leftFriction)) * vL - leftSine;
    const D c2 = (aR - aL) * coupling;
    const D r = b + c2;
    const D bound = kSine * magnitude<N>(leftSine) +
                    kRound * (magnitude<N>(b) + 2 * magnitude<N>(c2) + magnitude<N>(r)) +
                    tinyUnless<N>(aL, aL);
    settle<N>(proven<N>(r, bound, left), left, control,
              [&](int lane) { return leftVelocitySlope(*p.params[lane], pointOf(at, lane)); });
  }
}

template <int N, class Sine>
[[gnu::always_inline]] inline void slopes(const LaneParams<N>& p, const LaneState<N>& at,
                                          LaneControl<N>& control, typename Types<N>::F& right,
                                          typename Types<N>::F& left) {
  const typename Types<N>::D drive = driveArgument<N>(p, at);
  slopesFromSines<N>(p, at, Sine::sin(widen<N>(at.rightAngle)), Sine::sin(widen<N>(at.leftAngle)),
                     drive, Sine::sin(drive), control, right, left);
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

// step * slope + value, guarded.
template <int N>
[[gnu::always_inline]] inline typename Types<N>::F advanced(typename Types<N>::F step,
                                                            typename Types<N>::F slope,
                                                            typename Types<N>::F value,
                                                            LaneControl<N>& control) {
  using D = typename Types<N>::D;
  const D product = widen<N>(step) * widen<N>(slope);
  const D y = widen<N>(value);
  const D r = product + y;
  typename Types<N>::F out;
  settle<N>(proven<N>(r, sumBound<N>(product, y, r), out), out, control,
            [&](int lane) { return advancedValue(step[lane], slope[lane], value[lane]); });
  return out;
}

// time + step, guarded.
template <int N>
[[gnu::always_inline]] inline typename Types<N>::F timeAfter(typename Types<N>::F time,
                                                             typename Types<N>::F step,
                                                             LaneControl<N>& control) {
  using D = typename Types<N>::D;
  const D t = widen<N>(time);
  const D h = widen<N>(step);
  const D r = t + h;
  typename Types<N>::F out;
  settle<N>(proven<N>(r, sumBound<N>(t, h, r), out), out, control,
            [&](int lane) { return advancedTime(time[lane], step[lane]); });
  return out;
}

// ((k1 + k4) + (k2 + k3) * 2) * sixthStep + value, guarded.
template <int N>
[[gnu::always_inline]] inline typename Types<N>::F combined(
    typename Types<N>::F k1, typename Types<N>::F k2, typename Types<N>::F k3,
    typename Types<N>::F k4, typename Types<N>::F sixthStep, typename Types<N>::F value,
    LaneControl<N>& control) {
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
  settle<N>(proven<N>(r, bound, out), out, control, [&](int lane) {
    return combinedSlopes(k1[lane], k2[lane], k3[lane], k4[lane], sixthStep[lane], value[lane]);
  });
  return out;
}

// Keeps `fresh` in the running lanes of `target`; an ended lane keeps what it had.
template <int N>
[[gnu::always_inline]] inline void keep(typename Types<N>::F& target, typename Types<N>::F fresh,
                                        std::uint32_t alive) {
  typename Types<N>::I laneBit;
  for (int lane = 0; lane < N; ++lane) laneBit[lane] = 1 << lane;
  target = ((laneBit & static_cast<int>(alive)) != 0) ? fresh : target;
}

// The stored formulas of one step, counted per running lane.
constexpr unsigned kFormulasPerStep = 8 + 12 + 1 + 4;

// One rk4Step of every running lane, in the reference's order of formulas; with
// `withTime` the time update follows.
template <int N, class Sine>
[[gnu::always_inline]] inline void step(const LaneParams<N>& p, LaneState<N>& y,
                                        LaneControl<N>& control, bool withTime) {
  using F = typename Types<N>::F;
  control.stats.formulas += static_cast<unsigned>(__builtin_popcount(control.alive)) *
                            (kFormulasPerStep + (withTime ? 1 : 0));
  F k1v, k1w, k2v, k2w, k3v, k3w, k4v, k4w;  // velocity slopes: right (v), left (w)
  slopes<N, Sine>(p, y, control, k1v, k1w);
  const F k1a = y.rightVelocity, k1b = y.leftVelocity;
  LaneState<N> at;
  at.rightAngle = advanced<N>(p.halfStep, k1a, y.rightAngle, control);
  at.rightVelocity = advanced<N>(p.halfStep, k1v, y.rightVelocity, control);
  at.leftAngle = advanced<N>(p.halfStep, k1b, y.leftAngle, control);
  at.leftVelocity = advanced<N>(p.halfStep, k1w, y.leftVelocity, control);
  // Both middle points have the same time, time + halfStep: computed once.
  const F halfTime = timeAfter<N>(y.time, p.halfStep, control);
  at.time = halfTime;
  slopes<N, Sine>(p, at, control, k2v, k2w);
  const F k2a = at.rightVelocity, k2b = at.leftVelocity;
  at.rightAngle = advanced<N>(p.halfStep, k2a, y.rightAngle, control);
  at.rightVelocity = advanced<N>(p.halfStep, k2v, y.rightVelocity, control);
  at.leftAngle = advanced<N>(p.halfStep, k2b, y.leftAngle, control);
  at.leftVelocity = advanced<N>(p.halfStep, k2w, y.leftVelocity, control);
  at.time = halfTime;
  slopes<N, Sine>(p, at, control, k3v, k3w);
  const F k3a = at.rightVelocity, k3b = at.leftVelocity;
  at.rightAngle = advanced<N>(p.stepSize, k3a, y.rightAngle, control);
  at.rightVelocity = advanced<N>(p.stepSize, k3v, y.rightVelocity, control);
  at.leftAngle = advanced<N>(p.stepSize, k3b, y.leftAngle, control);
  at.leftVelocity = advanced<N>(p.stepSize, k3w, y.leftVelocity, control);
  at.time = timeAfter<N>(y.time, p.stepSize, control);
  slopes<N, Sine>(p, at, control, k4v, k4w);
  const F k4a = at.rightVelocity, k4b = at.leftVelocity;
  // The reference writes the four values one after the other; a lane that ends in the
  // middle keeps the values written before.
  // The values are kept one by one, after each is known: `combined` may end a lane.
  F value = combined<N>(k1a, k2a, k3a, k4a, p.sixthStep, y.rightAngle, control);
  keep<N>(y.rightAngle, value, control.alive);
  value = combined<N>(k1v, k2v, k3v, k4v, p.sixthStep, y.rightVelocity, control);
  keep<N>(y.rightVelocity, value, control.alive);
  value = combined<N>(k1b, k2b, k3b, k4b, p.sixthStep, y.leftAngle, control);
  keep<N>(y.leftAngle, value, control.alive);
  value = combined<N>(k1w, k2w, k3w, k4w, p.sixthStep, y.leftVelocity, control);
  keep<N>(y.leftVelocity, value, control.alive);
  if (withTime) {
    value = timeAfter<N>(y.time, p.stepSize, control);
    keep<N>(y.time, value, control.alive);
  }
}

// `steps` steps with the time update of every running trajectory, N at a time.
template <int N, class Sine>
void runBatch(std::span<Trajectory> trajectories, std::int64_t steps, GuardStats& stats,
              StepObserver* observer = nullptr) {
  for (std::size_t first = 0; first < trajectories.size(); first += N) {
    LaneParams<N> p;
    LaneState<N> y;
    LaneControl<N> control;
    control.alive = 0;
    for (int lane = 0; lane < N; ++lane) {
      const std::size_t index = first + lane;
      // A short last group repeats its first trajectory in lanes that never run.
      const Trajectory& t = trajectories[index < trajectories.size() ? index : first];
      if (index < trajectories.size() && t.error == 0) control.alive |= 1u << lane;
      p.rightFriction[lane] = t.params.rightFriction;
      p.driveAmplitude[lane] = t.params.driveAmplitude;
      p.driveFrequency[lane] = t.params.driveFrequency;
      p.leftFriction[lane] = t.params.leftFriction;
      p.coupling[lane] = t.params.coupling;
      p.stepSize[lane] = t.params.stepSize;
      p.halfStep[lane] = t.params.halfStep;
      p.sixthStep[lane] = t.params.sixthStep;
      p.params[lane] = &t.params;
      y.rightAngle[lane] = t.state.rightAngle;
      y.rightVelocity[lane] = t.state.rightVelocity;
      y.leftAngle[lane] = t.state.leftAngle;
      y.leftVelocity[lane] = t.state.leftVelocity;
      y.time[lane] = t.state.time;
    }
    const std::uint32_t running = control.alive;
    for (std::int64_t s = 0; s < steps && control.alive != 0; ++s) {
      step<N, Sine>(p, y, control, true);
      if (observer == nullptr) continue;
      for (std::uint32_t bits = control.alive; bits != 0; bits &= bits - 1) {
        const int lane = __builtin_ctz(bits);
        SimState now = trajectories[first + lane].state;
        now.rightAngle = y.rightAngle[lane];
        now.rightVelocity = y.rightVelocity[lane];
        now.leftAngle = y.leftAngle[lane];
        now.leftVelocity = y.leftVelocity[lane];
        now.time = y.time[lane];
        // An ended lane is no longer stepped and keeps its values (see keep).
        if (!observer->stepped(first + lane, now)) control.alive &= ~(1u << lane);
      }
    }
    for (int lane = 0; lane < N; ++lane) {
      if (!(running >> lane & 1u)) continue;
      Trajectory& t = trajectories[first + lane];
      t.state.rightAngle = y.rightAngle[lane];
      t.state.rightVelocity = y.rightVelocity[lane];
      t.state.leftAngle = y.leftAngle[lane];
      t.state.leftVelocity = y.leftVelocity[lane];
      t.state.time = y.time[lane];
      t.error = control.error[lane];
    }
    stats.formulas += control.stats.formulas;
    stats.fallbacks += control.stats.fallbacks;
  }
}

}  // namespace
}  // namespace pendula::lanes

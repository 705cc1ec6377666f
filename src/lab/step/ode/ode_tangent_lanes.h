// The ode model's tangent step on lanes: the linearisation of ode::step at its own stage
// points, for one tangent and for a frame of four kept orthonormal, one code for every
// kernel as ode_lanes.h is, so that a lane's tangents and log sums do not depend on the
// kernel.
//
// Besides what ode_lanes.h asks of an Ops class: cosine(V), by the same rule as the
// sine; logarithm(V) and squareRoot(V), each giving the same bits in every kernel.
#pragma once

#include "lab/step/ode/ode_lanes.h"

namespace pendula::lab::ode {

// A lane's tangent (right angle, right velocity, left angle, left velocity), with the
// sum of its growth factors' logarithms and the count of the steps summed.
template <class V>
struct LaneTangent {
  V v[4];
  V logSum, steps;
};

// The Jacobian of the equations at a stage point whose angles have these cosines,
// applied to x.
template <class V>
[[gnu::always_inline]] inline void jacobianTimes(const LaneParams<V>& p, V cosRight, V cosLeft,
                                                 const V (&x)[4], V (&d)[4]) {
  d[0] = x[1];
  d[1] = ((-(cosRight + p.coupling)) * x[0] - p.rightFriction * x[1]) + p.coupling * x[2];
  d[2] = x[3];
  d[3] = (p.coupling * x[0] - (cosLeft + p.coupling) * x[2]) - p.leftFriction * x[3];
}

// x + scale * d, componentwise. (Written out: GCC keeps a loop over vectors a loop, with
// its arrays in memory.)
template <class V>
[[gnu::always_inline]] inline void along(const V (&x)[4], V scale, const V (&d)[4], V (&out)[4]) {
  out[0] = scale * d[0] + x[0];
  out[1] = scale * d[1] + x[1];
  out[2] = scale * d[2] + x[2];
  out[3] = scale * d[3] + x[3];
}

// The Runge-Kutta combination of one component: v + h/6 (d1 + 2 d2 + 2 d3 + d4).
template <class V>
[[gnu::always_inline]] inline V combined(V v, V d1, V d2, V d3, V d4, V sixthStep, V two) {
  return ((d1 + d4) + (d2 + d3) * two) * sixthStep + v;
}

// The tangent `t` through a step, renormalised, taken stage by stage as ode::step hands
// on its stages' angles (as its `stages`), then finished into `next`.
//
// With kDeferredLog the logarithm of the new length is left to the next step, which
// takes it beside its first stage's sines, where the step waits for those: `next`
// leaves that logarithm out of its log sum, square() holds what it is of, and the next
// step's TangentStages, given that square, adds it to its tangent's log sum before
// anything else, so that the sum takes the same values in the same order. `good` is
// then read from the square itself: SLEEF's logarithm is finite for the positive finite
// doubles alone, subnormal ones included.
template <class Ops, class V, bool kDeferredLog = false>
class TangentStages {
 public:
  // `earlierSquare` (with kDeferredLog; null for none): the square whose logarithm the
  // step before left to this one.
  TangentStages(const LaneParams<V>& p, const LaneTangent<V>& t, const V* earlierSquare = nullptr)
      : p_(p), t_(t), earlierSquare_(earlierSquare) {}

  // Stage i: its Jacobian applied to the tangent at the stage, and the next stage's point.
  [[gnu::always_inline]] void operator()(int i, V right, V left) {
    const V cosRight = Ops::cosine(right), cosLeft = Ops::cosine(left);
    if constexpr (kDeferredLog) {
      if (i == 0 && earlierSquare_ != nullptr) {
        earlierLog_ = Ops::logarithm(*earlierSquare_) * Ops::splat(0.5);
      }
    }
    if (i == 0) {
      jacobianTimes(p_, cosRight, cosLeft, t_.v, d_[0]);
    } else {
      jacobianTimes(p_, cosRight, cosLeft, x_, d_[i]);
    }
    if (i < 3) along(t_.v, i < 2 ? p_.halfStep : p_.step, d_[i], x_);
  }

  // After the four stages: `good` is the mask of the lanes whose growth factor and new
  // vector are finite (and the factor positive): the others' `next` is not a tangent.
  [[gnu::always_inline]] void finish(LaneTangent<V>& next, decltype(Ops::finite(V{}))& good) {
    const V two = Ops::splat(2);
    const V(&v)[4] = t_.v;
    const V w0 = combined(v[0], d_[0][0], d_[1][0], d_[2][0], d_[3][0], p_.sixthStep, two);
    const V w1 = combined(v[1], d_[0][1], d_[1][1], d_[2][1], d_[3][1], p_.sixthStep, two);
    const V w2 = combined(v[2], d_[0][2], d_[1][2], d_[2][2], d_[3][2], p_.sixthStep, two);
    const V w3 = combined(v[3], d_[0][3], d_[1][3], d_[2][3], d_[3][3], p_.sixthStep, two);
    // The norm's logarithm as half the square's: without the root's rounding, and not
    // waiting for it.
    square_ = ((w0 * w0 + w1 * w1) + w2 * w2) + w3 * w3;
    const V norm = Ops::squareRoot(square_);
    next.v[0] = w0 / norm;
    next.v[1] = w1 / norm;
    next.v[2] = w2 / norm;
    next.v[3] = w3 / norm;
    next.steps = t_.steps + Ops::splat(1);
    if constexpr (kDeferredLog) {
      next.logSum = earlierSquare_ != nullptr ? t_.logSum + earlierLog_ : t_.logSum;
      good = Ops::finite(square_) & (square_ > Ops::splat(0));
    } else {
      const V logNorm = Ops::logarithm(square_) * Ops::splat(0.5);
      next.logSum = t_.logSum + logNorm;
      // The logarithm is finite for a finite positive norm alone, and then so is the new
      // vector: no component exceeds the norm but by its roundings (a factor below 1.5,
      // where the square is subnormal).
      good = Ops::finite(logNorm);
    }
  }

  // The new length's square, after finish.
  V square() const { return square_; }

 private:
  const LaneParams<V>& p_;
  const LaneTangent<V>& t_;
  const V* earlierSquare_;
  V earlierLog_{};
  V d_[4][4];  // each stage's Jacobian times the tangent at its point
  V x_[4];     // the tangent at the next stage's point
  V square_{};
};

// The log sums of `t` with the logarithm of `square` that a step with kDeferredLog left
// to the next, as the next would add it.
template <class Ops, class V>
[[gnu::always_inline]] inline V settledLogSum(const LaneTangent<V>& t, V square) {
  return t.logSum + Ops::logarithm(square) * Ops::splat(0.5);
}

// The tangent `t` through the step whose stage points are `stages`, into `next`, as
// TangentStages takes it.
template <class Ops, class V>
[[gnu::always_inline]] inline void tangentStep(const LaneParams<V>& p, const StageAngles<V>& stages,
                                               const LaneTangent<V>& t, LaneTangent<V>& next,
                                               decltype(Ops::finite(V{}))& good) {
  TangentStages<Ops, V> tangent(p, t);
  for (int i = 0; i < 4; ++i) tangent(i, stages.right[i], stages.left[i]);
  tangent.finish(next, good);
}

// A lane's four tangent vectors with their log sums and the count of the steps summed.
template <class V>
struct LaneFrame {
  V v[4][4];
  V logSum[4];
  V steps;
};

// One vector through the step whose stage points have the cosines `cosRight` and
// `cosLeft`, not normalised: the expressions of TangentStages, so that the first
// vector's bits are its bits.
template <class Ops, class V>
[[gnu::always_inline]] inline void tangentImage(const LaneParams<V>& p, const V (&cosRight)[4],
                                                const V (&cosLeft)[4], const V (&v)[4], V (&w)[4]) {
  V d[4][4], x[4];
  for (int i = 0; i < 4; ++i) {
    if (i == 0) {
      jacobianTimes(p, cosRight[i], cosLeft[i], v, d[i]);
    } else {
      jacobianTimes(p, cosRight[i], cosLeft[i], x, d[i]);
    }
    if (i < 3) along(v, i < 2 ? p.halfStep : p.step, d[i], x);
  }
  const V two = Ops::splat(2);
  for (int c = 0; c < 4; ++c) {
    w[c] = combined(v[c], d[0][c], d[1][c], d[2][c], d[3][c], p.sixthStep, two);
  }
}

// The frame `f` through the step whose stage points are `stages`, into `next`; `good`
// is the mask of the lanes whose four diagonal entries and vectors are finite (and the
// entries positive): the others' `next` is not a frame.
template <class Ops, class V>
[[gnu::always_inline]] inline void frameStep(const LaneParams<V>& p, const StageAngles<V>& stages,
                                             const LaneFrame<V>& f, LaneFrame<V>& next,
                                             decltype(Ops::finite(V{}))& good) {
  V cosRight[4], cosLeft[4];
  for (int i = 0; i < 4; ++i) {
    cosRight[i] = Ops::cosine(stages.right[i]);
    cosLeft[i] = Ops::cosine(stages.left[i]);
  }
  V w[4][4];
  for (int k = 0; k < 4; ++k) tangentImage<Ops>(p, cosRight, cosLeft, f.v[k], w[k]);
  for (int k = 0; k < 4; ++k) {
    // Modified Gram-Schmidt: each earlier vector's part taken out in turn.
    for (int j = 0; j < k; ++j) {
      const V(&q)[4] = next.v[j];
      const V dot = ((q[0] * w[k][0] + q[1] * w[k][1]) + q[2] * w[k][2]) + q[3] * w[k][3];
      for (int c = 0; c < 4; ++c) w[k][c] = w[k][c] - dot * q[c];
    }
    const V square =
        ((w[k][0] * w[k][0] + w[k][1] * w[k][1]) + w[k][2] * w[k][2]) + w[k][3] * w[k][3];
    const V norm = Ops::squareRoot(square);
    for (int c = 0; c < 4; ++c) next.v[k][c] = w[k][c] / norm;
    const V logNorm = Ops::logarithm(square) * Ops::splat(0.5);
    next.logSum[k] = f.logSum[k] + logNorm;
    // Finite for a finite positive square alone (as OdeTangent's), and then so is the
    // vector.
    if (k == 0) {
      good = Ops::finite(logNorm);
    } else {
      good = good & Ops::finite(logNorm);
    }
  }
  next.steps = f.steps + Ops::splat(1);
}

}  // namespace pendula::lab::ode

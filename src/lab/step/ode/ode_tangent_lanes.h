// The ode model's tangent step on lanes: the linearisation of ode::step at its own stage
// points, one code for every kernel as ode_lanes.h is, so that a lane's tangent and
// log sum do not depend on the kernel.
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

// The tangent `t` through the step whose stage points' angles have the cosines
// `cosines` (as ode::step gives them with kCosines), renormalised, into `next`; `good`
// is the mask of the lanes whose growth factor and new vector are finite (and the
// factor positive): the others' `next` is not a tangent.
template <class Ops, class V>
[[gnu::always_inline]] inline void tangentStepOfCosines(const LaneParams<V>& p,
                                                        const StageAngles<V>& cosines,
                                                        const LaneTangent<V>& t,
                                                        LaneTangent<V>& next,
                                                        decltype(Ops::finite(V{}))& good) {
  const V cr0 = cosines.right[0], cl0 = cosines.left[0];
  const V cr1 = cosines.right[1], cl1 = cosines.left[1];
  const V cr2 = cosines.right[2], cl2 = cosines.left[2];
  const V cr3 = cosines.right[3], cl3 = cosines.left[3];
  V d1[4], d2[4], d3[4], d4[4], x[4];
  jacobianTimes(p, cr0, cl0, t.v, d1);
  along(t.v, p.halfStep, d1, x);
  jacobianTimes(p, cr1, cl1, x, d2);
  along(t.v, p.halfStep, d2, x);
  jacobianTimes(p, cr2, cl2, x, d3);
  along(t.v, p.step, d3, x);
  jacobianTimes(p, cr3, cl3, x, d4);
  const V two = Ops::splat(2);
  const V w0 = combined(t.v[0], d1[0], d2[0], d3[0], d4[0], p.sixthStep, two);
  const V w1 = combined(t.v[1], d1[1], d2[1], d3[1], d4[1], p.sixthStep, two);
  const V w2 = combined(t.v[2], d1[2], d2[2], d3[2], d4[2], p.sixthStep, two);
  const V w3 = combined(t.v[3], d1[3], d2[3], d3[3], d4[3], p.sixthStep, two);
  // The norm's logarithm as half the square's: without the root's rounding, and not
  // waiting for it.
  const V square = ((w0 * w0 + w1 * w1) + w2 * w2) + w3 * w3;
  const V norm = Ops::squareRoot(square);
  const V logNorm = Ops::logarithm(square) * Ops::splat(0.5);
  next.v[0] = w0 / norm;
  next.v[1] = w1 / norm;
  next.v[2] = w2 / norm;
  next.v[3] = w3 / norm;
  next.logSum = t.logSum + logNorm;
  next.steps = t.steps + Ops::splat(1);
  // The logarithm is finite for a finite positive norm alone, and then so is the new
  // vector: no component exceeds the norm but by its roundings (a factor below 1.5,
  // where the square is subnormal).
  good = Ops::finite(logNorm);
}

// The same from the stage points' angles `stages`.
template <class Ops, class V>
[[gnu::always_inline]] inline void tangentStep(const LaneParams<V>& p, const StageAngles<V>& stages,
                                               const LaneTangent<V>& t, LaneTangent<V>& next,
                                               decltype(Ops::finite(V{}))& good) {
  StageAngles<V> cosines;
  for (int i = 0; i < 4; ++i) {
    cosines.right[i] = Ops::cosine(stages.right[i]);
    cosines.left[i] = Ops::cosine(stages.left[i]);
  }
  tangentStepOfCosines<Ops>(p, cosines, t, next, good);
}

}  // namespace pendula::lab::ode

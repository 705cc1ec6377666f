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

// x + scale * d, componentwise.
template <class V>
[[gnu::always_inline]] inline void along(const V (&x)[4], V scale, const V (&d)[4], V (&out)[4]) {
  for (int i = 0; i < 4; ++i) out[i] = scale * d[i] + x[i];
}

// The tangent `t` through the step whose stage points are `stages`, renormalised, into
// `next`; `good` is the mask of the lanes whose growth factor and new vector are finite
// (and the factor positive): the others' `next` is not a tangent.
template <class Ops, class V>
[[gnu::always_inline]] inline void tangentStep(const LaneParams<V>& p, const StageAngles<V>& stages,
                                               const LaneTangent<V>& t, LaneTangent<V>& next,
                                               decltype(Ops::finite(V{}))& good) {
  V d1[4], d2[4], d3[4], d4[4], x[4];
  jacobianTimes(p, Ops::cosine(stages.right[0]), Ops::cosine(stages.left[0]), t.v, d1);
  along(t.v, p.halfStep, d1, x);
  jacobianTimes(p, Ops::cosine(stages.right[1]), Ops::cosine(stages.left[1]), x, d2);
  along(t.v, p.halfStep, d2, x);
  jacobianTimes(p, Ops::cosine(stages.right[2]), Ops::cosine(stages.left[2]), x, d3);
  along(t.v, p.step, d3, x);
  jacobianTimes(p, Ops::cosine(stages.right[3]), Ops::cosine(stages.left[3]), x, d4);
  const V two = Ops::splat(2);
  V w[4];
  for (int i = 0; i < 4; ++i)
    w[i] = ((d1[i] + d4[i]) + (d2[i] + d3[i]) * two) * p.sixthStep + t.v[i];
  const V norm = Ops::squareRoot(((w[0] * w[0] + w[1] * w[1]) + w[2] * w[2]) + w[3] * w[3]);
  const V logNorm = Ops::logarithm(norm);
  for (int i = 0; i < 4; ++i) next.v[i] = w[i] / norm;
  next.logSum = t.logSum + logNorm;
  next.steps = t.steps + Ops::splat(1);
  // log is finite for a finite positive norm alone.
  good = Ops::finite(logNorm) & Ops::finite(next.v[0]) & Ops::finite(next.v[1]) &
         Ops::finite(next.v[2]) & Ops::finite(next.v[3]);
}

}  // namespace pendula::lab::ode

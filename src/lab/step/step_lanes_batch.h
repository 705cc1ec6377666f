// Whole steps on lanes: G groups of N lanes that take rk4Step's formulas (step_lanes.h)
// together, stage by stage, and a batch of trajectories run on them, where a lane whose
// step a check could not prove takes that step again alone. Internal to each file that
// includes it, as step_lanes.h is.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "lab/step/guarded_step.h"
#include "lab/step/step_lanes.h"
#include "main/pendulum_model.h"
#include "services/runtime/errors.h"

namespace pendula::lanes {
namespace {

// The stored formulas of one step, counted per running lane.
constexpr unsigned kFormulasPerStep = 8 + 12 + 1 + 4;

// The values, parameters and formula checks of G independent groups of N lanes that
// step together: one group's step is a long chain of dependent operations, and the
// groups' chains interleave in the processor.
template <int N, class Sine, int G, class Control>
struct Groups {
  LaneParams<N> p[G];
  LaneState<N> y[G];
  Control control[G];
  Drive<N, Sine> drive[G];
  AngleBase<N> rightBase[G], leftBase[G];  // of the step being taken
};

// Every group in turn, for the compiler to lay the groups' independent work side by side.
#define PENDULA_EACH_GROUP _Pragma("GCC unroll 8") for (int g = 0; g < G; ++g)

// The points of one stage from the last: value + step * slope for the four values, at
// time + step (computed with `newTime`, else the last point's time), and their slopes.
template <int N, class Sine, int G, class Control>
[[gnu::always_inline]] inline void stage(Groups<N, Sine, G, Control>& groups, LaneState<N> (&at)[G],
                                         typename Types<N>::F LaneParams<N>::*step, bool newTime,
                                         typename Types<N>::F (&kv)[G],
                                         typename Types<N>::F (&kw)[G]) {
  PENDULA_EACH_GROUP {
    const LaneParams<N>& p = groups.p[g];
    const LaneState<N>& y = groups.y[g];
    Control& control = groups.control[g];
    const typename Types<N>::F ka = at[g].rightVelocity, kb = at[g].leftVelocity;
    const typename Types<N>::F va = kv[g], vb = kw[g];
    at[g].rightAngle = advanced<N>(p.*step, ka, y.rightAngle, control);
    at[g].rightVelocity = advanced<N>(p.*step, va, y.rightVelocity, control);
    at[g].leftAngle = advanced<N>(p.*step, kb, y.leftAngle, control);
    at[g].leftVelocity = advanced<N>(p.*step, vb, y.leftVelocity, control);
    if (newTime) at[g].time = timeAfter<N>(y.time, p.*step, control);
  }
  PENDULA_EACH_GROUP {
    laterSlopes<N, Sine>(groups.p[g], at[g], groups.drive[g], groups.control[g],
                         groups.rightBase[g], groups.leftBase[g], kv[g], kw[g]);
  }
}

// One rk4Step of every lane of every group, in the reference's order of formulas within
// each lane; with `withTime` the time update follows. The four values are written one
// after the other as in the reference: where a formula raises, the values written
// before it stay.
template <int N, class Sine, int G, class Control>
[[gnu::always_inline]] inline void step(Groups<N, Sine, G, Control>& groups, bool withTime) {
  using F = typename Types<N>::F;
  // Velocity slopes: right (v), left (w); the angle slopes are the points' velocities.
  F k1v[G], k1w[G], k2v[G], k2w[G], k3v[G], k3w[G], k4v[G], k4w[G];
  LaneState<N> at1[G], at2[G], at3[G], at4[G];
  PENDULA_EACH_GROUP {
    at1[g] = groups.y[g];
    firstSlopes<N, Sine>(groups.p[g], at1[g], groups.drive[g], groups.control[g],
                         groups.rightBase[g], groups.leftBase[g], k1v[g], k1w[g]);
  }
  // Each stage starts from a copy of the last point and slopes.
  std::memcpy(at2, at1, sizeof at2);
  std::memcpy(k2v, k1v, sizeof k2v);
  std::memcpy(k2w, k1w, sizeof k2w);
  stage<N, Sine, G>(groups, at2, &LaneParams<N>::halfStep, true, k2v, k2w);
  // Both middle points have the same time, time + halfStep: computed once.
  std::memcpy(at3, at2, sizeof at3);
  std::memcpy(k3v, k2v, sizeof k3v);
  std::memcpy(k3w, k2w, sizeof k3w);
  stage<N, Sine, G>(groups, at3, &LaneParams<N>::halfStep, false, k3v, k3w);
  std::memcpy(at4, at3, sizeof at4);
  std::memcpy(k4v, k3v, sizeof k4v);
  std::memcpy(k4w, k3w, sizeof k4w);
  stage<N, Sine, G>(groups, at4, &LaneParams<N>::stepSize, true, k4v, k4w);
  PENDULA_EACH_GROUP {
    const LaneParams<N>& p = groups.p[g];
    LaneState<N>& y = groups.y[g];
    Control& control = groups.control[g];
    y.rightAngle = combined<N>(at1[g].rightVelocity, at2[g].rightVelocity, at3[g].rightVelocity,
                               at4[g].rightVelocity, p.sixthStep, y.rightAngle, control);
    y.rightVelocity =
        combined<N>(k1v[g], k2v[g], k3v[g], k4v[g], p.sixthStep, y.rightVelocity, control);
    y.leftAngle = combined<N>(at1[g].leftVelocity, at2[g].leftVelocity, at3[g].leftVelocity,
                              at4[g].leftVelocity, p.sixthStep, y.leftAngle, control);
    y.leftVelocity =
        combined<N>(k1w[g], k2w[g], k3w[g], k4w[g], p.sixthStep, y.leftVelocity, control);
    if (withTime) y.time = timeAfter<N>(y.time, p.stepSize, control);
  }
}

#undef PENDULA_EACH_GROUP

// The values of lane `lane` of `values` into `state`; its other fields stay.
template <int N>
[[gnu::always_inline]] inline void setState(SimState& state, const LaneState<N>& values, int lane) {
  state.rightAngle = values.rightAngle[lane];
  state.rightVelocity = values.rightVelocity[lane];
  state.leftAngle = values.leftAngle[lane];
  state.leftVelocity = values.leftVelocity[lane];
  state.time = values.time[lane];
}

// The state of lane `lane` of `values`, the fields the step does not touch from `base`.
template <int N>
SimState laneState(const LaneState<N>& values, int lane, SimState base) {
  setState<N>(base, values, lane);
  return base;
}

template <int N>
void setLane(LaneState<N>& values, int lane, const SimState& state) {
  values.rightAngle[lane] = state.rightAngle;
  values.rightVelocity[lane] = state.rightVelocity;
  values.leftAngle[lane] = state.leftAngle;
  values.leftVelocity[lane] = state.leftVelocity;
  values.time[lane] = state.time;
}

// An ended lane goes on being computed with the others: zero angles and velocities keep
// its sines cheap and exact. Its trajectory already holds its last state.
template <int N>
void park(LaneState<N>& values, int lane) {
  values.rightAngle[lane] = values.rightVelocity[lane] = 0;
  values.leftAngle[lane] = values.leftVelocity[lane] = 0;
}

// The lanes of a group whose step could not be proven take it again from `start`, one
// at a time, by the guarded step that settles every formula. A lane whose step raises
// keeps what the reference left and ends.
template <int N>
[[gnu::noinline]] void stepAlone(std::uint32_t lanes, const LaneState<N>& start, LaneState<N>& y,
                                 std::span<Trajectory> group, std::uint32_t& alive,
                                 GuardStats& stats) {
  for (; lanes != 0; lanes &= lanes - 1) {
    const int lane = __builtin_ctz(lanes);
    Trajectory& t = group[lane];
    SimState state = laneState<N>(start, lane, t.state);
    GuardStats part;
    try {
      guardedRk4Step(t.params, state, StepKernel::Scalar, &part);
      state.time = guardedTimeAfterStep(state.time, t.params.stepSize, &part);
      setLane<N>(y, lane, state);
    } catch (const RunError& error) {
      t.state = state;
      t.error = error.code;
      alive &= ~(1u << lane);
      park<N>(y, lane);
    }
    stats.fallbacks += part.fallbacks;
  }
}

// `steps` steps with the time update of every running trajectory, G groups of N at a
// time.
template <int N, class Sine, int G = 1>
void runBatch(std::span<Trajectory> trajectories, std::int64_t steps, GuardStats& stats,
              StepObserver* observer = nullptr) {
  static_assert(N * G <= 32, "a batch's lanes are the bits of one word");
  const std::size_t count = trajectories.size();
  for (std::size_t first = 0; first < count; first += N * G) {
    Groups<N, Sine, G, StepCheck<N>> groups;
    SimState shown[G * N];  // the states shown to the observer
    std::uint32_t alive[G];
    std::uint32_t anyAlive = 0;
    for (int g = 0; g < G; ++g) {
      LaneParams<N>& p = groups.p[g];
      alive[g] = 0;
      for (int lane = 0; lane < N; ++lane) {
        const std::size_t index = first + g * N + lane;
        // Lanes past the end repeat the batch's first trajectory and never run.
        const Trajectory& t = trajectories[index < count ? index : first];
        if (index < count && t.error == 0) alive[g] |= 1u << lane;
        p.rightFriction[lane] = t.params.rightFriction;
        p.driveAmplitude[lane] = t.params.driveAmplitude;
        p.driveFrequency[lane] = t.params.driveFrequency;
        p.leftFriction[lane] = t.params.leftFriction;
        p.coupling[lane] = t.params.coupling;
        p.stepSize[lane] = t.params.stepSize;
        p.halfStep[lane] = t.params.halfStep;
        p.sixthStep[lane] = t.params.sixthStep;
        p.params[lane] = &t.params;
        setLane<N>(groups.y[g], lane, t.state);
        shown[g * N + lane] = t.state;
        if (!(alive[g] >> lane & 1u)) park<N>(groups.y[g], lane);
      }
      anyAlive |= alive[g];
    }
    for (std::int64_t s = 0; s < steps && anyAlive != 0; ++s) {
      LaneState<N> start[G];
      for (int g = 0; g < G; ++g) {
        start[g] = groups.y[g];
        groups.control[g] = StepCheck<N>{};
      }
      step<N, Sine, G>(groups, true);
      std::uint32_t running = 0;  // a bit per lane of the whole batch
      for (int g = 0; g < G; ++g) {
        stats.formulas +=
            static_cast<unsigned>(__builtin_popcount(alive[g])) * (kFormulasPerStep + 1);
        const std::uint32_t unproven = groups.control[g].unproven() & alive[g];
        if (unproven != 0) [[unlikely]]
          stepAlone<N>(unproven, start[g], groups.y[g], trajectories.subspan(first + g * N),
                       alive[g], stats);
        running |= alive[g] << (g * N);
      }
      anyAlive = running;
      if (observer == nullptr || running == 0) continue;
      for (std::uint32_t bits = running; bits != 0; bits &= bits - 1) {
        const int j = __builtin_ctz(bits);
        setState<N>(shown[j], groups.y[j / N], j % N);
      }
      const std::uint32_t ended = observer->stepped(first, running, shown) & running;
      if (ended == 0) continue;
      // The observer ends these trajectories here: they keep this state.
      for (std::uint32_t bits = ended; bits != 0; bits &= bits - 1) {
        const int j = __builtin_ctz(bits);
        trajectories[first + j].state = shown[j];
        alive[j / N] &= ~(1u << (j % N));
        park<N>(groups.y[j / N], j % N);
      }
      anyAlive &= ~ended;
    }
    for (int g = 0; g < G; ++g) {
      for (std::uint32_t bits = alive[g]; bits != 0; bits &= bits - 1) {
        const int lane = __builtin_ctz(bits);
        Trajectory& t = trajectories[first + g * N + lane];
        t.state = laneState<N>(groups.y[g], lane, t.state);
      }
    }
  }
}

}  // namespace
}  // namespace pendula::lanes

// A batch of ode trajectories on lanes of any width: each lane steps one trajectory by
// ode::step, carrying the drive's sine from a step's end to the next, its tangent by
// ode::tangentStep where it carries one, its frame of four tangents by ode::frameStep
// where it carries one and its angle bounds where it keeps them, until the steps are
// done, the step leaves the double range or the observer ends it. Internal to each
// kernel's file, which includes it after its instruction set's target pragma.
//
// Besides what ode_lanes.h and ode_tangent_lanes.h ask of an Ops class, a batch takes
// kLanes, the lanes of V, and bits(mask), a mask as one bit per lane (bit j for lane j).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

#include "lab/step/ode/ode_batch.h"
#include "lab/step/ode/ode_lane_params.h"
#include "lab/step/ode/ode_lanes.h"
#include "lab/step/ode/ode_model.h"
#include "lab/step/ode/ode_tangent.h"
#include "lab/step/ode/ode_tangent_frame.h"
#include "lab/step/ode/ode_tangent_lanes.h"

namespace pendula::lab::ode {
namespace {

template <class V>
[[gnu::always_inline]] inline double laneOf(const V& v, int j) {
  if constexpr (std::is_same_v<V, double>) {
    return v;
  } else {
    return v[j];
  }
}

template <class V>
[[gnu::always_inline]] inline void setLane(V& v, int j, double x) {
  if constexpr (std::is_same_v<V, double>) {
    v = x;
  } else {
    v[j] = x;
  }
}

template <class V>
void setLane(LaneParams<V>& p, int j, const LaneParams<double>& q) {
  setLane(p.rightFriction, j, q.rightFriction);
  setLane(p.driveAmplitude, j, q.driveAmplitude);
  setLane(p.leftFriction, j, q.leftFriction);
  setLane(p.coupling, j, q.coupling);
  setLane(p.step, j, q.step);
  setLane(p.halfStep, j, q.halfStep);
  setLane(p.sixthStep, j, q.sixthStep);
  setLane(p.driveHigh, j, q.driveHigh);
  setLane(p.driveLow, j, q.driveLow);
}

template <class V>
void setLane(LaneState<V>& y, int j, const OdeState& s) {
  setLane(y.rightTurns, j, s.right.turns);
  setLane(y.rightRemainder, j, s.right.remainder);
  setLane(y.rightVelocity, j, s.rightVelocity);
  setLane(y.leftTurns, j, s.left.turns);
  setLane(y.leftRemainder, j, s.left.remainder);
  setLane(y.leftVelocity, j, s.leftVelocity);
  setLane(y.n, j, static_cast<double>(s.step));
}

template <class V>
OdeState stateOf(const LaneState<V>& y, int j) {
  return OdeState{{laneOf(y.rightTurns, j), laneOf(y.rightRemainder, j)},
                  laneOf(y.rightVelocity, j),
                  {laneOf(y.leftTurns, j), laneOf(y.leftRemainder, j)},
                  laneOf(y.leftVelocity, j),
                  static_cast<std::int64_t>(laneOf(y.n, j))};
}

// `from` into `to` one vector at a time: GCC copies the whole struct in 16-byte pieces,
// and the step's 32- or 64-byte loads of them would then wait for all the pieces.
template <class V>
[[gnu::always_inline]] inline void assign(LaneState<V>& to, const LaneState<V>& from) {
  to.rightTurns = from.rightTurns;
  to.rightRemainder = from.rightRemainder;
  to.rightVelocity = from.rightVelocity;
  to.leftTurns = from.leftTurns;
  to.leftRemainder = from.leftRemainder;
  to.leftVelocity = from.leftVelocity;
  to.n = from.n;
}

// A lane with no trajectory, past the batch's end or ended, is parked: zero parameters,
// state and drive sine. Its state stays zero step after step (a drive's sine, times its
// zero amplitude, adds nothing), which keeps its sines in the fast form. It is never
// written back.
template <class V>
void park(LaneParams<V>& p, LaneState<V>& y, V& drive, int j) {
  setLane(p, j, LaneParams<double>{});
  setLane(y, j, OdeState{});
  setLane(drive, j, 0);
}

template <class V>
void setLane(LaneTangent<V>& g, int j, const OdeTangent& t) {
  for (int i = 0; i < 4; ++i) setLane(g.v[i], j, t.v[i]);
  setLane(g.logSum, j, t.logSum);
  setLane(g.steps, j, static_cast<double>(t.steps));
}

template <class V>
OdeTangent tangentOf(const LaneTangent<V>& g, int j) {
  OdeTangent t;
  for (int i = 0; i < 4; ++i) t.v[i] = laneOf(g.v[i], j);
  t.logSum = laneOf(g.logSum, j);
  t.steps = static_cast<std::int64_t>(laneOf(g.steps, j));
  return t;
}

template <class V>
[[gnu::always_inline]] inline void assign(LaneTangent<V>& to, const LaneTangent<V>& from) {
  to.v[0] = from.v[0];
  to.v[1] = from.v[1];
  to.v[2] = from.v[2];
  to.v[3] = from.v[3];
  to.logSum = from.logSum;
  to.steps = from.steps;
}

// A lane whose tangent is not carried holds the start vector, which stays finite.
template <class V>
void parkTangent(LaneTangent<V>& g, int j) {
  setLane(g, j, OdeTangent{});
}

// Lane j of `g`, before the step that gave `next` (whose log sum is g's settled, with
// the logarithm the step before left to that step).
template <class V>
OdeTangent settledTangentOf(const LaneTangent<V>& g, const LaneTangent<V>& next, int j) {
  OdeTangent t = tangentOf(g, j);
  t.logSum = laneOf(next.logSum, j);
  return t;
}

// `g` with the logarithm of `square` that its last step left to the next in its log sum.
template <class Ops, class V>
LaneTangent<V> settle(const LaneTangent<V>& g, V square) {
  LaneTangent<V> settled;
  assign(settled, g);
  settled.logSum = settledLogSum<Ops>(g, square);
  return settled;
}

template <class V>
void setLane(LaneFrame<V>& g, int j, const OdeTangentFrame& f) {
  for (int k = 0; k < 4; ++k) {
    for (int c = 0; c < 4; ++c) setLane(g.v[k][c], j, f.v[k][c]);
    setLane(g.logSum[k], j, f.logSum[k]);
  }
  setLane(g.steps, j, static_cast<double>(f.steps));
}

template <class V>
OdeTangentFrame frameOf(const LaneFrame<V>& g, int j) {
  OdeTangentFrame f;
  for (int k = 0; k < 4; ++k) {
    for (int c = 0; c < 4; ++c) f.v[k][c] = laneOf(g.v[k][c], j);
    f.logSum[k] = laneOf(g.logSum[k], j);
  }
  f.steps = static_cast<std::int64_t>(laneOf(g.steps, j));
  return f;
}

template <class V>
[[gnu::always_inline]] inline void assign(LaneFrame<V>& to, const LaneFrame<V>& from) {
  for (int k = 0; k < 4; ++k) {
    for (int c = 0; c < 4; ++c) to.v[k][c] = from.v[k][c];
    to.logSum[k] = from.logSum[k];
  }
  to.steps = from.steps;
}

// A lane whose frame is not carried holds the start frame, which stays finite.
template <class V>
void parkFrame(LaneFrame<V>& g, int j) {
  setLane(g, j, OdeTangentFrame{});
}

// Hands a step's stage angles to the tangent's stages and keeps them for the frame.
template <class Tangent, class V>
struct TangentAndFrameStages {
  Tangent& tangent;
  StageAngles<V>& angles;
  [[gnu::always_inline]] void operator()(int i, V right, V left) {
    tangent(i, right, left);
    angles(i, right, left);
  }
};

// A lane's angle bounds, as OdeAngleBounds holds them.
template <class V>
struct LaneBounds {
  V rightMin, rightMax, leftMin, leftMax;
};

template <class V>
void setLane(LaneBounds<V>& r, int j, const OdeAngleBounds& b) {
  setLane(r.rightMin, j, b.rightMin);
  setLane(r.rightMax, j, b.rightMax);
  setLane(r.leftMin, j, b.leftMin);
  setLane(r.leftMax, j, b.leftMax);
}

template <class V>
OdeAngleBounds boundsOf(const LaneBounds<V>& r, int j) {
  return {laneOf(r.rightMin, j), laneOf(r.rightMax, j), laneOf(r.leftMin, j), laneOf(r.leftMax, j)};
}

// The bounds widened by the whole angles of `y`, each rounded as TurnAngle::value rounds
// it, and compared as std::min and std::max compare: a tie keeps the earlier value.
template <class Ops, class V>
[[gnu::always_inline]] inline void widen(LaneBounds<V>& r, const LaneState<V>& y) {
  const V twoPi = Ops::splat(kTwoPi);
  const V right = y.rightTurns * twoPi + y.rightRemainder;
  const V left = y.leftTurns * twoPi + y.leftRemainder;
  r.rightMin = right < r.rightMin ? right : r.rightMin;
  r.rightMax = r.rightMax < right ? right : r.rightMax;
  r.leftMin = left < r.leftMin ? left : r.leftMin;
  r.leftMax = r.leftMax < left ? left : r.leftMax;
}

// The drive's sines of a group whose running lanes all have one drive: W h as the same
// two doubles and the same step count, as the points of a sweep that varies neither the
// drive's frequency nor the step size. Each lane's sines are then every lane's, and one
// call of the vector sine gives those of kLanes / 2 steps. A lane's sine does not depend
// on its neighbours, so they are the bits of stepDrives, whose operations they repeat.
template <class Ops>
class SharedDrive {
  using V = typename Ops::V;
  static constexpr int N = Ops::kLanes;

 public:
  SharedDrive(double driveHigh, double driveLow, double n) : n_(n) {
    p_.driveHigh = Ops::splat(driveHigh);
    p_.driveLow = Ops::splat(driveLow);
  }

  // stepDrives(p, y.n) of the next step.
  [[gnu::always_inline]] StepDrives<V> next() {
    if (used_ == N) [[unlikely]]
      fill();
    const StepDrives<V> drives{Ops::splat(sines_[used_]), Ops::splat(sines_[used_ + 1])};
    used_ += 2;
    return drives;
  }

 private:
  void fill() {
    static_assert(N % 2 == 0, "the sines of whole steps in one call");
    V m{};
    for (int k = 0; k < N; k += 2) {
      setLane(m, k, n_ + 0.5);
      setLane(m, k + 1, n_ + 1);
      n_ = n_ + 1;
    }
    const V sines = Ops::sine(drivePhase<Ops>(p_, m));
    for (int k = 0; k < N; ++k) sines_[k] = laneOf(sines, k);
    used_ = 0;
  }

  LaneParams<V> p_{};
  double n_;  // the step count of the first step not yet filled in
  double sines_[N];
  int used_ = N;
};

// Whether the lanes of `alive` share one drive, as SharedDrive asks.
template <class V>
bool sharesDrive(const LaneParams<V>& p, const LaneState<V>& y, std::uint32_t alive) {
  if (alive == 0) return false;
  const int first = __builtin_ctz(alive);
  const auto same = [](double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
  };
  for (std::uint32_t bits = alive; bits != 0; bits &= bits - 1) {
    const int j = __builtin_ctz(bits);
    if (!same(laneOf(p.driveHigh, j), laneOf(p.driveHigh, first)) ||
        !same(laneOf(p.driveLow, j), laneOf(p.driveLow, first)) ||
        !same(laneOf(y.n, j), laneOf(y.n, first))) {
      return false;
    }
  }
  return true;
}

// `steps` times ode::step for the running trajectories of the group of Ops's lanes from
// `first` on; with kTangent, their tangents too by ode::tangentStep, those not lost;
// with kFrame, their frames by ode::frameStep, those not lost; with kBounds, their
// bounds widened by each new state.
template <class Ops, bool kTangent, bool kFrame, bool kBounds>
void runGroup(std::span<OdeTrajectory> trajectories, const OdeBatchCarry& carry, std::size_t first,
              std::int64_t steps, OdeStepObserver* observer) {
  using V = typename Ops::V;
  constexpr int N = Ops::kLanes;
  const std::size_t count = trajectories.size();
  const std::span<OdeTangent> tangents = carry.tangents;
  const std::span<OdeAngleBounds> bounds = carry.bounds;
  const std::span<OdeTangentFrame> frames = carry.frames;
  [[maybe_unused]] LaneFrame<V> fr{};
  std::uint32_t framed = 0;  // the lanes whose frames are carried
  LaneParams<V> p{};
  LaneState<V> y{};
  LaneTangent<V> g{};
  [[maybe_unused]] LaneBounds<V> r{};
  std::uint32_t alive = 0, carried = 0;
  for (int j = 0; j < N; ++j) {
    if constexpr (kTangent) parkTangent(g, j);
    if constexpr (kFrame) parkFrame(fr, j);
    if (first + j >= count) continue;
    const OdeTrajectory& t = trajectories[first + j];
    if (t.error != 0) continue;
    alive |= 1u << j;
    setLane(p, j, laneParams(t.params));
    setLane(y, j, t.state);
    if constexpr (kBounds) setLane(r, j, bounds[first + j]);
    if constexpr (kTangent) {
      if (!tangents[first + j].lost) {
        carried |= 1u << j;
        setLane(g, j, tangents[first + j]);
      }
    }
    if constexpr (kFrame) {
      if (!frames[first + j].lost) {
        framed |= 1u << j;
        setLane(fr, j, frames[first + j]);
      }
    }
  }
  if (alive == 0 || steps <= 0) return;
  V drive = driveSineAt<Ops>(p, y.n);
  // Parked lanes take the shared sines too, which their zero amplitude leaves unused.
  std::optional<SharedDrive<Ops>> shared;
  if constexpr (N > 1) {
    if (sharesDrive(p, y, alive)) {
      const int j = __builtin_ctz(alive);
      shared.emplace(laneOf(p.driveHigh, j), laneOf(p.driveLow, j), laneOf(y.n, j));
    }
  }
  OdeState shown[N];  // the states shown to the observer
  // The squares of the carried tangents' lengths whose logarithms the last step left to
  // the next (kDeferredLog), once there was a step.
  [[maybe_unused]] V pendingSquare = Ops::splat(1);
  [[maybe_unused]] bool pending = false;
  for (std::int64_t s = 0; s < steps && alive != 0; ++s) {
    LaneState<V> next;
    decltype(Ops::finite(V{})) finite{};
    // Used by the tangent's steps alone.
    [[maybe_unused]] LaneTangent<V> nextTangent;
    [[maybe_unused]] decltype(Ops::finite(V{})) good{};
    StepDrives<V> drives;
    if constexpr (N > 1) {
      drives = shared ? shared->next() : stepDrives<Ops>(p, y.n);
    } else {
      drives = stepDrives<Ops>(p, y.n);
    }
    // Used by the frames' steps alone.
    [[maybe_unused]] LaneFrame<V> nextFrame;
    [[maybe_unused]] decltype(Ops::finite(V{})) frameGood{};
    [[maybe_unused]] StageAngles<V> angles;
    if constexpr (kTangent) {
      // nextTangent's log sum is then g's, settled.
      TangentStages<Ops, V, true> tangent(p, g, pending ? &pendingSquare : nullptr);
      if constexpr (kFrame) {
        TangentAndFrameStages<TangentStages<Ops, V, true>, V> both{tangent, angles};
        step<Ops>(p, y, drives, drive, next, finite, both);
      } else {
        step<Ops>(p, y, drives, drive, next, finite, tangent);
      }
      tangent.finish(nextTangent, good);
      pendingSquare = tangent.square();
      pending = true;
    } else if constexpr (kFrame) {
      step<Ops>(p, y, drives, drive, next, finite, angles);
    } else {
      NoStages none;
      step<Ops>(p, y, drives, drive, next, finite, none);
    }
    if constexpr (kFrame) frameStep<Ops>(p, angles, fr, nextFrame, frameGood);
    // A lane whose step left the double range ends with the state and tangent it had.
    const std::uint32_t failed = alive & ~Ops::bits(finite);
    if (failed != 0) [[unlikely]] {
      for (std::uint32_t bits = failed; bits != 0; bits &= bits - 1) {
        const int j = __builtin_ctz(bits);
        OdeTrajectory& t = trajectories[first + j];
        t.state = stateOf(y, j);
        t.error = 6;
        if constexpr (kBounds) bounds[first + j] = boundsOf(r, j);
        park(p, next, drive, j);
        if constexpr (kTangent) {
          if ((carried >> j) & 1u) tangents[first + j] = settledTangentOf(g, nextTangent, j);
          parkTangent(nextTangent, j);
          setLane(pendingSquare, j, 1);
        }
        if constexpr (kFrame) {
          if ((framed >> j) & 1u) frames[first + j] = frameOf(fr, j);
          parkFrame(nextFrame, j);
        }
      }
      alive &= ~failed;
      carried &= ~failed;
      framed &= ~failed;
    }
    if constexpr (kFrame) {
      // A frame that left the double range keeps what it had; its trajectory goes on.
      const std::uint32_t lost = framed & ~Ops::bits(frameGood);
      if (lost != 0) [[unlikely]] {
        for (std::uint32_t bits = lost; bits != 0; bits &= bits - 1) {
          const int j = __builtin_ctz(bits);
          OdeTangentFrame& f = frames[first + j];
          f = frameOf(fr, j);
          f.lost = true;
          parkFrame(nextFrame, j);
        }
        framed &= ~lost;
      }
      assign(fr, nextFrame);
    }
    if constexpr (kTangent) {
      // A tangent that left the double range keeps what it had; its trajectory goes on.
      const std::uint32_t lost = carried & ~Ops::bits(good);
      if (lost != 0) [[unlikely]] {
        for (std::uint32_t bits = lost; bits != 0; bits &= bits - 1) {
          const int j = __builtin_ctz(bits);
          OdeTangent& t = tangents[first + j];
          t = settledTangentOf(g, nextTangent, j);
          t.lost = true;
          parkTangent(nextTangent, j);
          setLane(pendingSquare, j, 1);
        }
        carried &= ~lost;
      }
      assign(g, nextTangent);
    }
    assign(y, next);
    if constexpr (kBounds) widen<Ops>(r, y);
    if (observer == nullptr || alive == 0) continue;
    for (std::uint32_t bits = alive; bits != 0; bits &= bits - 1) {
      const int j = __builtin_ctz(bits);
      shown[j] = stateOf(y, j);
    }
    const std::uint32_t ended = observer->stepped(first, alive, shown) & alive;
    [[maybe_unused]] LaneTangent<V> settled;
    if constexpr (kTangent) {
      if ((ended & carried) != 0) settled = settle<Ops>(g, pendingSquare);
    }
    for (std::uint32_t bits = ended; bits != 0; bits &= bits - 1) {
      const int j = __builtin_ctz(bits);
      OdeTrajectory& t = trajectories[first + j];
      t.state = shown[j];
      if constexpr (kBounds) bounds[first + j] = boundsOf(r, j);
      park(p, y, drive, j);
      if constexpr (kTangent) {
        if ((carried >> j) & 1u) tangents[first + j] = tangentOf(settled, j);
        parkTangent(g, j);
        setLane(pendingSquare, j, 1);
      }
      if constexpr (kFrame) {
        if ((framed >> j) & 1u) frames[first + j] = frameOf(fr, j);
        parkFrame(fr, j);
      }
    }
    alive &= ~ended;
    carried &= ~ended;
    framed &= ~ended;
  }
  for (std::uint32_t bits = alive; bits != 0; bits &= bits - 1) {
    const int j = __builtin_ctz(bits);
    trajectories[first + j].state = stateOf(y, j);
    if constexpr (kBounds) bounds[first + j] = boundsOf(r, j);
  }
  if constexpr (kTangent) {
    if (carried != 0 && pending) assign(g, settle<Ops>(g, pendingSquare));
  }
  for (std::uint32_t bits = carried; bits != 0; bits &= bits - 1) {
    const int j = __builtin_ctz(bits);
    tangents[first + j] = tangentOf(g, j);
  }
  if constexpr (kFrame) {
    for (std::uint32_t bits = framed; bits != 0; bits &= bits - 1) {
      const int j = __builtin_ctz(bits);
      frames[first + j] = frameOf(fr, j);
    }
  }
}

// runGroup with the frames where `framed`.
template <class Ops, bool kTangent, bool kBounds>
void runGroupFramed(std::span<OdeTrajectory> trajectories, const OdeBatchCarry& carry,
                    std::size_t first, std::int64_t steps, OdeStepObserver* observer, bool framed) {
  if (framed) {
    runGroup<Ops, kTangent, true, kBounds>(trajectories, carry, first, steps, observer);
  } else {
    runGroup<Ops, kTangent, false, kBounds>(trajectories, carry, first, steps, observer);
  }
}

// `steps` times ode::step for every running trajectory, a group of Ops's lanes at a
// time, with what `carry` holds (each span empty or one for each trajectory): each group
// where some running trajectory's tangent (frame) is not lost carries those tangents
// (frames) too.
template <class Ops>
void runBatch(std::span<OdeTrajectory> trajectories, std::int64_t steps, OdeStepObserver* observer,
              const OdeBatchCarry& carry = {}) {
  constexpr int N = Ops::kLanes;
  static_assert(N <= 32, "a batch's lanes are the bits of one word");
  const std::size_t count = trajectories.size();
  const bool bounded = !carry.bounds.empty();
  for (std::size_t first = 0; first < count; first += N) {
    bool carries = false, framed = false;
    for (std::size_t i = first; i < first + N && i < count; ++i) {
      if (trajectories[i].error != 0) continue;
      carries = carries || (!carry.tangents.empty() && !carry.tangents[i].lost);
      framed = framed || (!carry.frames.empty() && !carry.frames[i].lost);
    }
    if (carries && bounded) {
      runGroupFramed<Ops, true, true>(trajectories, carry, first, steps, observer, framed);
    } else if (carries) {
      runGroupFramed<Ops, true, false>(trajectories, carry, first, steps, observer, framed);
    } else if (bounded) {
      runGroupFramed<Ops, false, true>(trajectories, carry, first, steps, observer, framed);
    } else {
      runGroupFramed<Ops, false, false>(trajectories, carry, first, steps, observer, framed);
    }
  }
}

}  // namespace
}  // namespace pendula::lab::ode

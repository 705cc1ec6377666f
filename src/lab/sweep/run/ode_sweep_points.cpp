// The ode model's grid points, alone and in batches.
#include "lab/sweep/run/ode_sweep_points.h"

#include <algorithm>

#include "lab/base/stop_signals.h"
#include "lab/measures/ode_point_measures.h"
#include "lab/step/ode/ode_batch.h"

namespace pendula::lab {

namespace {

// The error value that turns a trajectory's result into overflowedPoint(). Other nonzero values
// end a trajectory too, but its measures still give the result.
constexpr int kOverflow = 6;
// Steps between two looks at the stop flag.
constexpr std::int64_t kStopCheckSteps = 1024;

// When section points are asked for, store plays no part: the run goes on until the measurer has
// finished, and maxSteps only bounds it.
std::int64_t measuredSteps(std::int64_t store, const SweepMeasures& measures,
                           std::int64_t maxSteps) {
  return measures.sections > 0 ? maxSteps : store;
}

// Hands every measured step of a batch's trajectories to their section measures (the
// batch keeps their angle bounds itself); a trajectory whose measures need no more
// steps ends there.
class OdeSectionObserver : public OdeStepObserver {
 public:
  // Both are kept by reference, so the observer sees the new order of owner after trajectories
  // have been dropped; the two vectors must outlive it.
  OdeSectionObserver(std::vector<OdePointMeasurer>& measurers,
                     const std::vector<std::size_t>& owner)
      : measurers_(measurers), owner_(owner) {}

  // Bit j of lanes stands for trajectory first + j, whose state is states[j]; the loop clears the
  // lowest set bit each time. With first 8 and lanes 101 in binary, it visits j = 0 and 2, the
  // points owner[8] and owner[10]. The returned mask uses the same bits for the trajectories to
  // end.
  std::uint32_t stepped(std::size_t first, std::uint32_t lanes, const OdeState* states) override {
    std::uint32_t ended = 0;
    for (; lanes != 0; lanes &= lanes - 1) {
      const int j = __builtin_ctz(lanes);
      OdePointMeasurer& measurer = measurers_[owner_[first + j]];
      measurer.sectionAfter(states[j]);
      if (measurer.finished()) ended |= 1u << j;
    }
    return ended;
  }

 private:
  std::vector<OdePointMeasurer>& measurers_;
  const std::vector<std::size_t>& owner_;
};

}  // namespace

OdeRunStart startOdeRun(const SweepInputs& inputs) {
  OdeRunStart run;
  // The values go in by position, so their order must be that of the members of OdeParams.
  run.params = OdeParams{inputs[SweepValue::RightFriction],  inputs[SweepValue::DriveAmplitude],
                         inputs[SweepValue::DriveFrequency], inputs[SweepValue::LeftFriction],
                         inputs[SweepValue::Coupling],       inputs[SweepValue::StepSize]};
  run.state = odeStart(inputs[SweepValue::RightAngle], inputs[SweepValue::RightVelocity],
                       inputs[SweepValue::LeftAngle], inputs[SweepValue::LeftVelocity]);
  return run;
}

PointResult measureOdePoint(const SweepInputs& inputs, std::int64_t ignore, std::int64_t store,
                            const SweepMeasures& measures, std::int64_t maxSteps) {
  checkStop();
  OdeRunStart run = startOdeRun(inputs);
  for (std::int64_t n = 0; n < ignore; ++n) {
    if (n % kStopCheckSteps == 0) checkStop();
    if (odeStep(run.params, run.state) != OdeQuantity::None) return overflowedPoint();
  }
  // Measuring starts from the state the ignored steps have led to; an overflow among those has
  // already returned.
  OdePointMeasurer measurer(measures, run.params, run.state);
  const std::int64_t steps = measuredSteps(store, measures, maxSteps);
  for (std::int64_t n = 1; n <= steps && !measurer.finished(); ++n) {
    if (n % kStopCheckSteps == 0) checkStop();
    OdeQuantity overflow = OdeQuantity::None;
    if (measurer.carriesFrame()) {
      // The frame's step gives the state the same bits; the tangent, if measured too,
      // goes through its own step from the state before.
      if (measurer.carriesTangent()) {
        // odeStep advances the state it is given, so the tangent's step moves a copy and the
        // frame's step still starts from the old state. Its return value can be dropped, as the
        // frame's step reports the overflow.
        OdeState again = run.state;
        odeStep(run.params, again, measurer.tangent());
      }
      overflow = odeStep(run.params, run.state, measurer.frame());
    } else {
      overflow = measurer.carriesTangent() ? odeStep(run.params, run.state, measurer.tangent())
                                           : odeStep(run.params, run.state);
    }
    // Tested before after(), so that the measurer is not given an overflowed state.
    if (overflow != OdeQuantity::None) return overflowedPoint();
    measurer.after(run.state);
  }
  return measurer.result();
}

std::vector<PointResult> measureOdeBatch(std::span<const SweepInputs> inputs, std::int64_t ignore,
                                         std::int64_t store, const SweepMeasures& measures,
                                         std::int64_t maxSteps,
                                         std::span<std::optional<OdeState>> carry,
                                         const AbandonCheck& abandoned) {
  checkStop();
  const std::size_t count = inputs.size();
  std::vector<PointResult> results(count);
  std::vector<OdeTrajectory> live(count);
  // Live trajectories change places as others end, while results, carry and measurers stay in the
  // order of the inputs; owner leads from one to the other.
  std::vector<std::size_t> owner(count);  // the point each live trajectory is
  for (std::size_t i = 0; i < count; ++i) {
    const OdeRunStart run = startOdeRun(inputs[i]);
    live[i] = OdeTrajectory{};
    live[i].params = run.params;
    live[i].state = run.state;
    if (!carry.empty() && carry[i]) {
      live[i].state = *carry[i];
      live[i].state.step = 0;
    }
    owner[i] = i;
  }
  // Steps go in stretches so that a stop is noticed between them: 2500 ignored steps run as 1024,
  // 1024 and 452.
  for (std::int64_t done = 0; done < ignore;) {
    checkStop();
    checkAbandon(abandoned);
    const std::int64_t steps = std::min(kStopCheckSteps, ignore - done);
    odeStepBatch(live, steps);
    done += steps;
  }
  std::vector<OdePointMeasurer> measurers;
  measurers.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    measurers.emplace_back(measures, live[i].params, live[i].state);
  }
  // What the measured steps carry beside the live trajectories: the tangents, the
  // frames, and the bounds of the angles, which are the range.
  const bool tangents = measures.lyapunov;
  const bool frames = measures.spectrum;
  // Left empty when not measured; otherwise entry k belongs to live[k], as in bounds.
  std::vector<OdeTangent> tangent(tangents ? live.size() : 0);
  std::vector<OdeTangentFrame> frame(frames ? live.size() : 0);
  std::vector<OdeAngleBounds> bounds(live.size());
  // Drops trajectory k from the live ones, keeping what its measures say.
  const auto retire = [&](std::size_t k) {
    const std::size_t point = owner[k];
    // The batch steps advance the arrays here, not the measurer's own tangent and frame, so these
    // are copied back before result() is asked for.
    if (tangents) measurers[point].tangent() = tangent[k];
    if (frames) measurers[point].frame() = frame[k];
    measurers[point].addToRange(bounds[k]);
    results[point] = live[k].error == kOverflow ? overflowedPoint() : measurers[point].result();
    if (!carry.empty()) {
      carry[point] = live[k].error == 0 ? std::optional<OdeState>(live[k].state) : std::nullopt;
    }
    // The last trajectory fills the gap, so dropping 1 of 0 to 3 puts 3 in its place. Every array
    // parallel to live must make the same move, or a point would get another's values.
    live[k] = live.back();
    owner[k] = owner.back();
    bounds[k] = bounds.back();
    live.pop_back();
    owner.pop_back();
    bounds.pop_back();
    if (tangents) {
      tangent[k] = tangent.back();
      tangent.pop_back();
    }
    if (frames) {
      frame[k] = frame.back();
      frame.pop_back();
    }
  };
  // Going down, the trajectory moved into k comes from a higher place that has been looked at
  // already, so none is missed. This drops those that failed in the ignored steps before measuring
  // begins.
  for (std::size_t k = live.size(); k-- > 0;) {
    if (live[k].error != 0) retire(k);
  }
  // Only the section measures look at each state.
  OdeSectionObserver observer(measurers, owner);
  OdeStepObserver* const watching = measures.needsSection() ? &observer : nullptr;
  const std::int64_t steps = measuredSteps(store, measures, maxSteps);
  for (std::int64_t n = 0; n < steps && !live.empty();) {
    checkStop();
    checkAbandon(abandoned);
    const std::int64_t stretch = std::min(kStopCheckSteps, steps - n);
    // The carry is built anew for each stretch, as retire shortens its arrays. Trajectories are
    // dropped only between stretches, so owner holds still while the observer uses it.
    odeStepBatch(live, OdeBatchCarry{tangent, bounds, frame}, stretch, watching);
    n += stretch;
    for (std::size_t k = live.size(); k-- > 0;) {
      if (live[k].error != 0 || measurers[owner[k]].finished()) retire(k);
    }
  }
  // What is left ran all its steps without an error or an early finish; it still needs retire to
  // write its result and carry.
  for (std::size_t k = live.size(); k-- > 0;) retire(k);
  return results;
}

}  // namespace pendula::lab

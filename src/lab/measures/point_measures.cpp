// Taking a grid point's measures step by step.
#include "lab/measures/point_measures.h"

#include <span>

#include "lab/measures/period.h"
#include "lab/measures/wrap_angle.h"

namespace pendula::lab {

// The section works in float, so the phase is narrowed here. lastTime_ begins at the start time to
// let the first step be compared too.
PointMeasurer::PointMeasurer(const SweepMeasures& measures, const PendulumParams& params,
                             const SimState& start)
    : measures_(measures),
      needsSection_(measures.needsSection()),
      params_(params),
      section_(static_cast<float>(measures.sectionPhase)),
      lastTime_(start.time) {
  section_.start(params, start);
}

// Passes the step to section_ and keeps the crossings it reports. Steps must come in order, since
// each one is interpolated from the state of the call before.
void PointMeasurer::sectionAfter(std::int64_t n, const SimState& state) {
  try {
    section_.advance(n, state, [&](const SectionCrossing& c) {
      if (measures_.sections > 0 && found_ >= measures_.sections) return;
      ++found_;
      crossings_.push_back(c);
    });
  } catch (const SectionOverflow&) {
    // The throw comes before section_ reports any crossing of this step or moves on to `state`, so
    // the run ends here and result() gives only the overflow mark.
    overflowed_ = finished_ = true;
    return;
  }
  // Without the section measure only the period's points are kept.
  if (!measures_.section && crossings_.size() >= 2 * kPeriodPoints) {
    // Keeps the newest kPeriodPoints; found_ goes on counting all that were taken.
    crossings_.erase(crossings_.begin(), crossings_.end() - kPeriodPoints);
  }
  if (measures_.sections > 0) {
    // Once the float time no longer changes from step to step, the drive phase stands still and no
    // crossing can follow, so waiting for the count would never end.
    finished_ = found_ >= measures_.sections || state.time == lastTime_;
  }
  lastTime_ = state.time;
}

PointResult PointMeasurer::result() const {
  if (overflowed_) return overflowedPoint();
  PointResult result;
  // Needs no check of the measures: without any steps the exponent is 0.
  result.lyapunov = lyapunov_.exponent(params_);
  result.right = range_.right();
  result.left = range_.left();
  if (measures_.period) {
    std::vector<SectionPoint> points;
    const std::size_t first =
        crossings_.size() > kPeriodPoints ? crossings_.size() - kPeriodPoints : 0;
    for (const SectionCrossing& c : std::span(crossings_).subspan(first)) {
      // The crossings hold the angles as the run has them, turns included, so they are wrapped
      // here and again for the section rows.
      points.push_back(
          {wrapAngle(c.rightAngle), c.rightVelocity, wrapAngle(c.leftAngle), c.leftVelocity});
    }
    result.period = sectionPeriod(points, measures_.periodTolerance);
  }
  if (measures_.section) {
    for (const SectionCrossing& c : crossings_) {
      result.sections.push_back({c.step, c.time, wrapAngle(c.rightAngle), c.rightVelocity,
                                 wrapAngle(c.leftAngle), c.leftVelocity});
    }
  }
  return result;
}

// All other measures keep the defaults of PointResult.
PointResult overflowedPoint() {
  PointResult result;
  result.overflowed = true;
  return result;
}

}  // namespace pendula::lab

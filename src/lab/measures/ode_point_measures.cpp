// Taking an ode grid point's measures step by step.
#include "lab/measures/ode_point_measures.h"

#include <span>

#include "lab/measures/ode_lyapunov.h"
#include "lab/measures/period.h"

namespace pendula::lab {

// Keeps a reference to `measures`, which must outlive the measurer. `start` is the state the first
// measured step sets out from.
OdePointMeasurer::OdePointMeasurer(const SweepMeasures& measures, const OdeParams& params,
                                   const OdeState& start)
    : measures_(measures),
      needsSection_(measures.needsSection()),
      params_(params),
      section_(measures.sectionPhase) {
  section_.start(params, start);
}

void OdePointMeasurer::followSection(const OdeState& state) {
  section_.advance(state, [&](const OdeCrossing& c) {
    // One step can hold several crossings, so those beyond the requested count are dropped here. A
    // count of 0 sets no limit.
    if (measures_.sections > 0 && found_ >= measures_.sections) return;
    ++found_;
    crossings_.push_back(c);
  });
  // Without the section measure only the period's points are kept.
  if (!measures_.section && crossings_.size() >= 2 * kPeriodPoints) {
    // Trimming only at twice kPeriodPoints moves the kept points once in a while instead of at
    // each crossing. found_ still counts the erased ones.
    crossings_.erase(crossings_.begin(), crossings_.end() - kPeriodPoints);
  }
  if (measures_.sections > 0) finished_ = found_ >= measures_.sections;
}

PointResult OdePointMeasurer::result() const {
  PointResult result;
  // The steps advance tangent_ from outside through tangent(); the estimate is built here only to
  // turn its log sum into a rate.
  if (measures_.lyapunov) result.lyapunov = OdeLyapunovEstimate(tangent_).exponent(params_);
  if (measures_.spectrum) {
    result.hasSpectrum = true;
    result.spectrum = lyapunovSpectrum(frame_, params_);
    result.kaplanYorke = kaplanYorkeDimension(result.spectrum);
  }
  result.right = range_.right();
  result.left = range_.left();
  if (measures_.period) {
    std::vector<SectionPoint> points;
    // Up to 2 * kPeriodPoints - 1 crossings can be held between trims, and more with the section
    // measure, so the period looks at the last kPeriodPoints only.
    const std::size_t first =
        crossings_.size() > kPeriodPoints ? crossings_.size() - kPeriodPoints : 0;
    for (const OdeCrossing& c : std::span(crossings_).subspan(first)) {
      // Whole turns are left out, so a rotating pendulum can still come back to the same point.
      points.push_back({c.right.remainder, c.rightVelocity, c.left.remainder, c.leftVelocity});
    }
    result.period = sectionPeriod(points, measures_.periodTolerance);
  }
  if (measures_.section) {
    for (const OdeCrossing& c : crossings_) {
      result.sections.push_back(
          {c.step, c.time, c.right.remainder, c.rightVelocity, c.left.remainder, c.leftVelocity});
    }
  }
  return result;
}

}  // namespace pendula::lab

// The measures of one grid point in the ode model, taken along its measured steps as
// the program model's PointMeasurer takes them: the range of the whole angles (turns
// included), the section points (angles as remainders in (-pi, pi]), their period, and
// the largest Lyapunov exponent from the tangent the steps carry (odeStep with a tangent,
// or a batch's tangents), and all four from four tangents kept orthonormal.
#pragma once

#include <cstdint>
#include <vector>

#include "lab/measures/motion_range.h"
#include "lab/measures/ode_section.h"
#include "lab/measures/point_measures.h"
#include "lab/step/ode/ode_batch.h"
#include "lab/step/ode/ode_model.h"
#include "lab/step/ode/ode_tangent.h"
#include "lab/step/ode/ode_tangent_frame.h"

namespace pendula::lab {

class OdePointMeasurer {
 public:
  OdePointMeasurer(const SweepMeasures& measures, const OdeParams& params, const OdeState& start);
  // `after` where the angle range is the only measure that looks at the states.
  void addToRange(const OdeState& state) { range_.add(state.right.value(), state.left.value()); }
  // The bounds a batch kept of the angles over measured steps, as addToRange of each of
  // their states.
  void addToRange(const OdeAngleBounds& bounds) {
    if (bounds.empty()) return;
    range_.add(AngleRange{bounds.rightMin, bounds.rightMax},
               AngleRange{bounds.leftMin, bounds.leftMax});
  }
  // The state after a measured step.
  void after(const OdeState& state) {
    addToRange(state);
    sectionAfter(state);
  }
  // `after` for the measures other than the range, which the states' bounds give.
  void sectionAfter(const OdeState& state) {
    if (needsSection_) followSection(state);
  }
  // Whether the run needs no more steps: with a count of section points, it has them
  // all.
  bool finished() const { return finished_; }
  // The tangent the measured steps carry, when the exponent is measured.
  bool carriesTangent() const { return measures_.lyapunov; }
  OdeTangent& tangent() { return tangent_; }
  // The four tangents the measured steps carry, when the spectrum is measured.
  bool carriesFrame() const { return measures_.spectrum; }
  OdeTangentFrame& frame() { return frame_; }
  PointResult result() const;

 private:
  void followSection(const OdeState& state);

  const SweepMeasures& measures_;
  bool needsSection_;
  OdeParams params_;
  MotionRange range_;
  OdeDriveSection section_;
  std::int64_t found_ = 0;
  bool finished_ = false;
  std::vector<OdeCrossing> crossings_;
  OdeTangent tangent_;
  OdeTangentFrame frame_;
};

}  // namespace pendula::lab

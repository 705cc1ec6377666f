// The measures of one grid point taken along its measured steps: the state before each
// step for the Lyapunov exponent, the state after it for the range and the section.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "lab/measures/drive_section.h"
#include "lab/measures/lyapunov.h"
#include "lab/measures/motion_range.h"
#include "main/pendulum_model.h"

namespace pendula::lab {

struct SweepMeasures {
  bool lyapunov = false;
  bool range = false;
  bool period = false;
  bool section = false;           // keep the section points themselves
  double sectionPhase = 0;        // the drive phase of the section (a float's value in the
                                  // program model)
  double periodTolerance = 1e-3;  // how close a point must come back (radians, rad/s)
  // Measure until this many section points are found instead of a count of steps; 0
  // for a count of steps.
  std::int64_t sections = 0;
  bool spectrum = false;  // all four exponents and the Kaplan-Yorke dimension (ode model)

  bool needsSection() const { return period || section || sections > 0; }
};

// The period is read from the last this many section points of the measured steps.
inline constexpr std::size_t kPeriodPoints = 4096;

// A section point as a sweep's files hold it: the step nearer to the crossing, its time,
// the angles wrapped to (-pi, pi] and the velocities (a float's values in the program
// model).
struct SectionRow {
  std::int64_t step = 0;
  double time = 0;
  double rightAngle = 0;
  double rightVelocity = 0;
  double leftAngle = 0;
  double leftVelocity = 0;
};

// The measures of one grid point; an overflowed run has none.
struct PointResult {
  bool overflowed = false;
  double lyapunov = 0;
  AngleRange right;
  AngleRange left;
  int period = 0;  // of the last kPeriodPoints section points; 0 for none found
  // With the section measure: the section points, angles wrapped to (-pi, pi].
  std::vector<SectionRow> sections;
  // With the spectrum measure: the four exponents and the Kaplan-Yorke dimension.
  bool hasSpectrum = false;
  std::array<double, 4> spectrum{};
  double kaplanYorke = 0;
};

// Follows one run through its measured steps. Steps are counted from 1 after the
// transient, as a collection counts its stored steps.
class PointMeasurer {
 public:
  PointMeasurer(const SweepMeasures& measures, const PendulumParams& params, const SimState& start);

  // The state before measured step n, then after it.
  void before(const SimState& state) {
    if (measures_.lyapunov) lyapunov_.advance(params_, state);
  }
  // Whether `before` does anything.
  bool watchesBefore() const { return measures_.lyapunov; }
  // `after` where the angle range is the only measure that looks at the states.
  void addToRange(const SimState& state) { range_.add(state); }
  // A section point that leaves the float range ends the run as an overflow.
  void after(std::int64_t n, const SimState& state) {
    range_.add(state);
    if (needsSection_) sectionAfter(n, state);
  }

  // Whether the run needs no more steps: with a count of section points, it has them
  // all or can find no more because its time no longer advances (a float time stops
  // growing in the end); or a section point overflowed.
  bool finished() const { return finished_; }

  // The measures, or an overflowed point's result.
  PointResult result() const;

 private:
  void sectionAfter(std::int64_t n, const SimState& state);

  const SweepMeasures& measures_;
  bool needsSection_;
  PendulumParams params_;
  LyapunovEstimate lyapunov_;
  MotionRange range_;
  DriveSection section_;
  float lastTime_;
  std::int64_t found_ = 0;
  bool finished_ = false;
  bool overflowed_ = false;
  std::vector<SectionCrossing> crossings_;
};

// An overflowed point's result.
PointResult overflowedPoint();

}  // namespace pendula::lab

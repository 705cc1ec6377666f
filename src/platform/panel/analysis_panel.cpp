// The analysis panel's data: trail, portrait, section and readout values from the reports.
#include "platform/panel/analysis_panel.h"

#include <cmath>

namespace pendula {

namespace {

PendulumParams paramsOf(const PassReport& r) {
  PendulumParams params;
  params.rightFriction = r.rightFriction;
  params.driveAmplitude = r.driveAmplitude;
  params.driveFrequency = r.driveFrequency;
  params.leftFriction = r.leftFriction;
  params.coupling = r.coupling;
  params.stepSize = r.stepSize;
  params.rodLength = r.rodLength;
  return params;
}

SimState stateOf(const PassReport& r) {
  SimState state;
  state.rightAngle = r.rightAngle;
  state.rightVelocity = r.rightVelocity;
  state.leftAngle = r.leftAngle;
  state.leftVelocity = r.leftVelocity;
  state.time = r.time;
  return state;
}

}  // namespace

AnalysisPanel::AnalysisPanel(std::size_t trailLength) : trailLength_(trailLength) {
  ring_.reserve(trailLength_);
}

void AnalysisPanel::restarted(const PassReport& start) {
  ring_.clear();
  next_ = 0;
  portrait_.clear();
  section_.clear();
  newSection_.clear();
  sectionCount_ = 0;
  last_ = start;
  started_ = true;
  steps_ = 0;
  ++version_;
  ++restarts_;
}

void AnalysisPanel::passCompleted(const PassReport& report) {
  ++steps_;
  newSection_.clear();
  // Before the first restart there is no step to interpolate from.
  if (started_ && report.driveFrequency != 0) {
    try {
      lab::appendSectionPoints(paramsOf(report), 0.0f, steps_, stateOf(last_), stateOf(report),
                               newSection_);
    } catch (const lab::SectionOverflow&) {
      // A section point beyond the float range cannot be drawn; the run goes on.
    }
    // One step's crossings: at most lab::kMaxCrossingsPerStep, however fast the drive.
    for (const lab::SectionCrossing& p : newSection_) {
      section_.add(Pendulum::Left, p.leftAngle, p.leftVelocity);
      section_.add(Pendulum::Right, p.rightAngle, p.rightVelocity);
    }
    sectionCount_ += newSection_.size();
  }
  portrait_.add(Pendulum::Left, report.leftAngle, report.leftVelocity);
  portrait_.add(Pendulum::Right, report.rightAngle, report.rightVelocity);
  const PhasePoint point{wrappedAngle(report.rightAngle), report.rightVelocity,
                         wrappedAngle(report.leftAngle), report.leftVelocity};
  if (ring_.size() < trailLength_) {
    ring_.push_back(point);
  } else if (trailLength_ > 0) {
    ring_[next_] = point;
    next_ = (next_ + 1) % trailLength_;
  }
  last_ = report;
  started_ = true;
  ++version_;
}

std::vector<PhasePoint> AnalysisPanel::trail() const {
  std::vector<PhasePoint> points;
  points.reserve(ring_.size());
  for (std::size_t i = 0; i < ring_.size(); ++i)
    points.push_back(ring_[(next_ + i) % ring_.size()]);
  return points;
}

double AnalysisPanel::energy() const {
  const double vr = last_.rightVelocity, vl = last_.leftVelocity;
  const double ar = last_.rightAngle, al = last_.leftAngle;
  return 0.5 * vr * vr + 0.5 * vl * vl + (1 - std::cos(ar)) + (1 - std::cos(al)) +
         0.5 * last_.coupling * (ar - al) * (ar - al);
}

std::size_t AnalysisPanel::storageBytes() const {
  return sizeof(*this) - sizeof(portrait_) - sizeof(section_) + portrait_.storageBytes() +
         section_.storageBytes() + ring_.capacity() * sizeof(PhasePoint) +
         newSection_.capacity() * sizeof(lab::SectionCrossing);
}

}  // namespace pendula

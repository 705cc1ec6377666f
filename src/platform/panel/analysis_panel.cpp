// The analysis panel's data: trail, section points and readout values from the reports.
#include "platform/panel/analysis_panel.h"

#include <cmath>

#include "lab/measures/csv_rows.h"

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

float wrappedAngle(float angle) {
  constexpr double kTwoPi = 6.283185307179586476925286766559005768;
  // The bounds are the float nearest to pi, so that pi itself stays pi and the result
  // never reaches the float -pi.
  constexpr double kTop = static_cast<double>(static_cast<float>(kTwoPi / 2));
  double a = std::fmod(static_cast<double>(angle), kTwoPi);
  if (a > kTop) a -= kTwoPi;
  if (a <= -kTop) a += kTwoPi;
  return static_cast<float>(a);
}

AnalysisPanel::AnalysisPanel(std::size_t trailLength) : trailLength_(trailLength) {
  ring_.reserve(trailLength_);
}

void AnalysisPanel::restarted(const PassReport& start) {
  ring_.clear();
  next_ = 0;
  section_.clear();
  last_ = start;
  started_ = true;
  steps_ = 0;
  ++version_;
  ++restarts_;
}

void AnalysisPanel::passCompleted(const PassReport& report) {
  ++steps_;
  // Before the first restart there is no step to interpolate from.
  if (started_ && report.driveFrequency != 0) {
    try {
      lab::appendSectionPoints(paramsOf(report), 0.0f, steps_, stateOf(last_), stateOf(report),
                               section_);
    } catch (const lab::SectionOverflow&) {
      // A section point beyond the float range cannot be drawn; the run goes on.
    }
  }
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

std::string AnalysisPanel::sectionCsv() const {
  std::string text = lab::kCsvHeader;
  for (const lab::SectionCrossing& p : section_) {
    lab::appendCsvRow(text, p.step, p.time, p.rightAngle, p.rightVelocity, p.leftAngle,
                      p.leftVelocity);
  }
  return text;
}

}  // namespace pendula

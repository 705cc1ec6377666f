// The .dat and CSV writers of an ode collection.
#include "lab/collect/ode_sample_writers.h"

#include "lab/measures/csv_rows.h"
#include "services/runtime/number_forms.h"

namespace pendula::lab {

void OdeDatWriter::sample(std::int64_t, const OdeState& state) {
  const TurnAngle& angle = pendulum_ == Pendulum::Left ? state.left : state.right;
  lines_.add(printedForm(angle.value(), NumberKind::Double));
}

void OdeCsvRows::start(const OdeParams& params, const OdeState& state) {
  params_ = params;
  previous_ = state;
}

void OdeCsvRows::row(std::int64_t step, double time, const TurnAngle& right, double rightVelocity,
                     const TurnAngle& left, double leftVelocity) {
  if (++rows_ % every_ != 0) return;
  keep(step, time, right, rightVelocity, left, leftVelocity);
}

void OdeCsvRows::sample(std::int64_t n, const OdeState& state) {
  if (!phase_) {
    row(n, odeTime(params_, state.step), state.right, state.rightVelocity, state.left,
        state.leftVelocity);
    return;
  }
  points_.clear();
  appendOdeSectionPoints(params_, *phase_, previous_, state, points_);
  // A crossing's step counts from the first sample, as the sampled rows do.
  const std::int64_t offset = state.step - n;
  for (const OdeCrossing& p : points_) {
    row(p.step - offset, p.time, p.right, p.rightVelocity, p.left, p.leftVelocity);
  }
  previous_ = state;
}

OdeCsvWriter::OdeCsvWriter(TextOutput& output, std::int64_t every,
                           std::optional<double> sectionPhase, const std::string& header)
    : OdeCsvRows(every, sectionPhase), output_(output) {
  output_.write(header);
  output_.write(kCsvHeader);
}

void OdeCsvWriter::keep(std::int64_t step, double time, const TurnAngle& right,
                        double rightVelocity, const TurnAngle& left, double leftVelocity) {
  text_.clear();
  appendCsvRow(text_, step, time, right.value(), rightVelocity, left.value(), leftVelocity);
  output_.write(text_);
}

}  // namespace pendula::lab

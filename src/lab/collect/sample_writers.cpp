// The .dat and CSV writers of a batch collection.
#include "lab/collect/sample_writers.h"

#include "services/runtime/number_forms.h"

namespace pendula::lab {

void DatLines::add(const std::string& printed) {
  line_ += printed;
  if (++values_ < 8) return;
  line_ += "\r\n";
  output_.write(line_);
  line_.clear();
  values_ = 0;
}

void DatWriter::sample(std::int64_t, const SimState& state) {
  lines_.add(printedForm(pendulum_ == Pendulum::Left ? state.leftAngle : state.rightAngle));
}

void CsvRows::start(const PendulumParams& params, const SimState& state) {
  params_ = params;
  previous_ = state;
}

void CsvRows::row(std::int64_t step, float time, float rightAngle, float rightVelocity,
                  float leftAngle, float leftVelocity) {
  if (++rows_ % every_ != 0) return;
  keep(step, time, rightAngle, rightVelocity, leftAngle, leftVelocity);
}

void CsvRows::sample(std::int64_t n, const SimState& state) {
  if (!phase_) {
    row(n, state.time, state.rightAngle, state.rightVelocity, state.leftAngle, state.leftVelocity);
    return;
  }
  sections(n, state);
  previous_ = state;
}

void CsvRows::sections(std::int64_t n, const SimState& now) {
  points_.clear();
  appendSectionPoints(params_, *phase_, n, previous_, now, points_);
  for (const SectionCrossing& p : points_) {
    row(p.step, p.time, p.rightAngle, p.rightVelocity, p.leftAngle, p.leftVelocity);
  }
}

CsvWriter::CsvWriter(TextOutput& output, std::int64_t every, std::optional<float> sectionPhase,
                     const std::string& header)
    : CsvRows(every, sectionPhase), output_(output) {
  output_.write(header);
  output_.write(kCsvHeader);
}

void CsvWriter::keep(std::int64_t step, float time, float rightAngle, float rightVelocity,
                     float leftAngle, float leftVelocity) {
  text_.clear();
  appendCsvRow(text_, step, time, rightAngle, rightVelocity, leftAngle, leftVelocity);
  output_.write(text_);
}

}  // namespace pendula::lab

// The CSV rows of a collection appended to columns.
#include "lab/collect/sample_columns.h"

namespace pendula::lab {

std::int64_t sampledRows(std::int64_t store, std::int64_t every) {
  return every > 0 ? store / every : 0;
}

void CsvColumns::keep(std::int64_t step, float time, float rightAngle, float rightVelocity,
                      float leftAngle, float leftVelocity) {
  columns_.step.push_back(step);
  columns_.time.push_back(time);
  columns_.rightAngle.push_back(rightAngle);
  columns_.rightVelocity.push_back(rightVelocity);
  columns_.leftAngle.push_back(leftAngle);
  columns_.leftVelocity.push_back(leftVelocity);
}

void OdeCsvColumns::keep(std::int64_t step, double time, const TurnAngle& right,
                         double rightVelocity, const TurnAngle& left, double leftVelocity) {
  columns_.step.push_back(step);
  columns_.time.push_back(time);
  columns_.rightAngle.push_back(right.value());
  columns_.rightVelocity.push_back(rightVelocity);
  columns_.leftAngle.push_back(left.value());
  columns_.leftVelocity.push_back(leftVelocity);
}

}  // namespace pendula::lab

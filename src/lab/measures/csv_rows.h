// The CSV rows of a run's states: collect's CSV, the sweep's section rows and the
// panel's section dump write the same header and the same row of one state.
#pragma once

#include <cstdint>
#include <string>

namespace pendula::lab {

// The CSV header row.
inline constexpr const char* kCsvHeader =
    "step,time,right_angle,right_velocity,left_angle,left_velocity\n";

// Appends one CSV row: the step, then the floats in the shortest form that reads back to
// the same bits, and a line feed.
void appendCsvRow(std::string& text, std::int64_t step, float time, float rightAngle,
                  float rightVelocity, float leftAngle, float leftVelocity);

// The same for the ode model's doubles: each in the shortest form that reads back to
// its bits.
void appendCsvRow(std::string& text, std::int64_t step, double time, double rightAngle,
                  double rightVelocity, double leftAngle, double leftVelocity);

}  // namespace pendula::lab

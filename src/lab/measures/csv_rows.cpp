// A CSV row of one state: every float in the shortest form that reads back to its bits.
#include "lab/measures/csv_rows.h"

#include <charconv>

namespace pendula::lab {

namespace {

void appendShortest(std::string& text, float value) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
}

}  // namespace

void appendCsvRow(std::string& text, std::int64_t step, float time, float rightAngle,
                  float rightVelocity, float leftAngle, float leftVelocity) {
  char digits[24];
  text.append(digits, std::to_chars(digits, digits + sizeof digits, step).ptr);
  for (const float value : {time, rightAngle, rightVelocity, leftAngle, leftVelocity}) {
    text += ',';
    appendShortest(text, value);
  }
  text += '\n';
}

}  // namespace pendula::lab

// A CSV row of one state: every float in the shortest form that reads back to its bits.
#include "lab/measures/csv_rows.h"

#include <charconv>

namespace pendula::lab {

namespace {

// T stays the caller's type, since the shortest digits depend on it: 0.1f gives "0.1", whereas the
// same value widened to double would give 0.10000000149011612.
template <class T>
void appendShortest(std::string& text, T value) {
  // to_chars writes no terminating zero, so the text ends at the returned pointer. A double's
  // shortest form needs at most 24 characters, as in -2.2250738585072014e-308.
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
}

template <class T>
void appendRow(std::string& text, std::int64_t step, T time, T rightAngle, T rightVelocity,
               T leftAngle, T leftVelocity) {
  // The longest step, -9223372036854775808, takes 20 characters.
  char digits[24];
  text.append(digits, std::to_chars(digits, digits + sizeof digits, step).ptr);
  // The order must stay that of the columns in kCsvHeader.
  for (const T value : {time, rightAngle, rightVelocity, leftAngle, leftVelocity}) {
    text += ',';
    appendShortest(text, value);
  }
  text += '\n';
}

}  // namespace

void appendCsvRow(std::string& text, std::int64_t step, float time, float rightAngle,
                  float rightVelocity, float leftAngle, float leftVelocity) {
  appendRow(text, step, time, rightAngle, rightVelocity, leftAngle, leftVelocity);
}

void appendCsvRow(std::string& text, std::int64_t step, double time, double rightAngle,
                  double rightVelocity, double leftAngle, double leftVelocity) {
  appendRow(text, step, time, rightAngle, rightVelocity, leftAngle, leftVelocity);
}

}  // namespace pendula::lab

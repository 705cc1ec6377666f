// What the program model's float clock does to a run: the time is a float summed step
// by step, so within each power of two its advance is the step rounded to that range's
// spacing, and from some time on it no longer advances at all. A run notes the first
// time its clock's advance differs from the step by more than 1e-4 of it, and the time
// it stops, so that its user knows where the drive's frequency bends.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pendula::lab {

class ClockWatch {
 public:
  explicit ClockWatch(float stepSize) : step_(stepSize) {}
  // One step took the clock from `before` to `after`.
  void advanced(float before, float after) {
    if (after - before != last_) noteChange(before, after);
  }
  // The notes, in the order they arose, e.g. "the program's float clock advances by
  // 0.0200195 instead of 0.02 from t = 512".
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  void noteChange(float before, float after);

  float step_;
  float last_ = -1;  // the advance last looked at
  bool bent_ = false;
  bool stopped_ = false;
  std::vector<std::string> notes_;
};

}  // namespace pendula::lab

// The range of both angles over the measured steps and the kind of motion it shows.
#pragma once

#include <algorithm>

#include "main/pendulum_model.h"

namespace pendula::lab {

enum class MotionKind { Oscillating, Rotating };

struct AngleRange {
  float min = 0;
  float max = 0;
  // Rotating once the angle has covered more than a full turn: an oscillation keeps
  // within an open interval of 2 pi around its rest position, a pendulum that went over
  // the top and on leaves it.
  MotionKind kind() const;
};

const char* motionName(MotionKind kind);  // "oscillating", "rotating"

class MotionRange {
 public:
  // Takes the state after a measured step.
  void add(const SimState& s) {
    if (empty_) {
      right_ = {s.rightAngle, s.rightAngle};
      left_ = {s.leftAngle, s.leftAngle};
      empty_ = false;
      return;
    }
    right_.min = std::min(right_.min, s.rightAngle);
    right_.max = std::max(right_.max, s.rightAngle);
    left_.min = std::min(left_.min, s.leftAngle);
    left_.max = std::max(left_.max, s.leftAngle);
  }
  bool empty() const { return empty_; }
  const AngleRange& right() const { return right_; }
  const AngleRange& left() const { return left_; }

 private:
  bool empty_ = true;
  AngleRange right_;
  AngleRange left_;
};

}  // namespace pendula::lab

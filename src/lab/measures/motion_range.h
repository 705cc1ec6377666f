// The range of both angles over the measured steps and the kind of motion it shows.
#pragma once

#include <algorithm>

#include "main/pendulum_model.h"

namespace pendula::lab {

enum class MotionKind { Oscillating, Rotating };

// The least and greatest angle (a float's value in the program model, a whole angle of
// the ode model's turns and remainder in the ode model).
struct AngleRange {
  double min = 0;
  double max = 0;
  // Rotating once the angle has covered more than a full turn: an oscillation keeps
  // within an open interval of 2 pi around its rest position, a pendulum that went over
  // the top and on leaves it.
  MotionKind kind() const;
};

const char* motionName(MotionKind kind);  // "oscillating", "rotating"

class MotionRange {
 public:
  // Takes the state after a measured step.
  void add(const SimState& s) { add(s.rightAngle, s.leftAngle); }
  // Takes the two angles after a measured step.
  void add(double right, double left) {
    if (empty_) {
      right_ = {right, right};
      left_ = {left, left};
      empty_ = false;
      return;
    }
    right_.min = std::min(right_.min, right);
    right_.max = std::max(right_.max, right);
    left_.min = std::min(left_.min, left);
    left_.max = std::max(left_.max, left);
  }
  // Takes the ranges of a stretch of measured steps after those it has: the same as
  // adding their values one by one, since a tie keeps the earlier value either way.
  void add(const AngleRange& right, const AngleRange& left) {
    if (empty_) {
      right_ = right;
      left_ = left;
      empty_ = false;
      return;
    }
    right_.min = std::min(right_.min, right.min);
    right_.max = std::max(right_.max, right.max);
    left_.min = std::min(left_.min, left.min);
    left_.max = std::max(left_.max, left.max);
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

// The angles of every step of a run, kept for the output files.
#pragma once

#include <cstdint>
#include <vector>

namespace pendula {

class SampleStore {
 public:
  static constexpr int kCapacity = 32000;

  SampleStore() : right_(kCapacity), left_(kCapacity) {}

  // Stores both angles under index 1 ... 32000; any other index stores nothing.
  void storeSample(std::int32_t index, float rightAngle, float leftAngle) {
    if (index < 1 || index > kCapacity) return;
    right_[index - 1] = rightAngle;
    left_[index - 1] = leftAngle;
  }

  // Row 1 is the right pendulum's angle, row 2 the left one's; index from 1.
  float sample(int row, int index) const {
    return (row == 1 ? right_ : left_)[static_cast<std::size_t>(index - 1)];
  }

 private:
  std::vector<float> right_;
  std::vector<float> left_;
};

}  // namespace pendula

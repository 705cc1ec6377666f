// Told how many of a run's steps are done: what a progress line listens to.
#pragma once

#include <cstdint>

namespace pendula::lab {

// Told how many of the run's steps (transient and samples) are done.
class StepCounter {
 public:
  virtual ~StepCounter() = default;
  virtual void stepsDone(std::int64_t done) = 0;
};

}  // namespace pendula::lab

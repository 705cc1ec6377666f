// What the batch tests share: random trajectories, the bits of a double and of a
// tangent, and an observer that ends trajectories at given steps while it checks each state
// shown against a reference run.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "lab/step/ode/ode_batch.h"
#include "lab/step/ode/ode_tangent.h"
#include "lab/step/ode/ode_test_trajectories.h"

namespace pendula::lab::testing {

// A trajectory of one of the first `kinds` kinds of randomKind, now and then one that
// has ended already (error 6) and must stay as it is.
inline OdeTrajectory randomTrajectory(std::mt19937_64& random, std::uint64_t kinds) {
  RandomStart start = randomAngles(random);
  randomKind(random, random() % kinds, start);
  OdeTrajectory t;
  t.params = start.params;
  t.state = start.state();
  if (random() % 23 == 0) t.error = 6;
  return t;
}

inline std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

// A tangent's vector, log sum, step count and loss, bit for bit.
inline std::array<std::uint64_t, 7> bitsOf(const OdeTangent& t) {
  return {bitsOf(t.v[0]),  bitsOf(t.v[1]),   bitsOf(t.v[2]),
          bitsOf(t.v[3]),  bitsOf(t.logSum), static_cast<std::uint64_t>(t.steps),
          t.lost ? 1u : 0u};
}

// Ends trajectory i once its step count reaches ends[i], and checks that every state
// shown is the reference's (`Reference::states[k]`: the state after k steps), in order,
// and only while the trajectory runs.
template <typename Reference>
class EndingObserver : public OdeStepObserver {
 public:
  EndingObserver(const std::vector<Reference>& references, const std::vector<std::int64_t>& ends)
      : references_(references), ends_(ends), shown_(ends.size(), 0) {}

  std::uint32_t stepped(std::size_t first, std::uint32_t lanes, const OdeState* states) override {
    std::uint32_t ended = 0;
    for (std::uint32_t bits = lanes; bits != 0; bits &= bits - 1) {
      const int j = __builtin_ctz(bits);
      const std::size_t i = first + j;
      if (i >= references_.size() || ++shown_[i] >= references_[i].states.size()) {
        ADD_FAILURE() << "trajectory " << i << " is shown where it does not run";
        continue;
      }
      EXPECT_EQ(bitsOf(states[j]), bitsOf(references_[i].states[shown_[i]])) << i;
      if (states[j].step >= ends_[i]) ended |= 1u << j;
    }
    return ended;
  }

  std::size_t shown(std::size_t i) const { return shown_[i]; }

 private:
  const std::vector<Reference>& references_;
  const std::vector<std::int64_t>& ends_;
  std::vector<std::size_t> shown_;
};

}  // namespace pendula::lab::testing

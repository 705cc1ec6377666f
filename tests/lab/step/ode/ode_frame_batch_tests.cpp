// Frames of four tangents carried by the batches on every kernel against odeStep with a
// frame, bit for bit: random trajectories in partial batches with overflows, lost
// frames, ended trajectories and an observer, beside tangents and bounds or alone; and
// the states, which carrying a frame leaves as they are.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "lab/step/guarded_step.h"
#include "lab/step/ode/ode_batch.h"
#include "lab/step/ode/ode_kernel.h"
#include "lab/step/ode/ode_model.h"
#include "lab/step/ode/ode_tangent.h"
#include "lab/step/ode/ode_tangent_frame.h"
#include "lab/step/ode/ode_test_batches.h"
#include "lab/step/ode/ode_test_trajectories.h"

namespace pendula::lab {
namespace {

using testing::kNever;

using testing::bitsOf;
using testing::kernelName;

std::vector<std::uint64_t> bitsOf(const OdeTangentFrame& f) {
  std::vector<std::uint64_t> bits;
  for (int k = 0; k < 4; ++k) {
    for (int c = 0; c < 4; ++c) bits.push_back(bitsOf(f.v[k][c]));
    bits.push_back(bitsOf(f.logSum[k]));
  }
  bits.push_back(static_cast<std::uint64_t>(f.steps));
  bits.push_back(f.lost ? 1u : 0u);
  return bits;
}

class OdeFrameKernel : public ::testing::TestWithParam<StepKernel> {
 protected:
  void SetUp() override {
    if (stepKernelAvailable(GetParam())) return;
    std::vector<OdeTrajectory> one(1);
    std::vector<OdeTangentFrame> frame(1);
    EXPECT_THROW(odeStepBatch(one, OdeBatchCarry{{}, {}, frame}, 1, GetParam()),
                 std::invalid_argument);
    GTEST_SKIP() << "this CPU lacks the " << odeKernelName(GetParam()) << " kernel";
  }
};

INSTANTIATE_TEST_SUITE_P(Kernels, OdeFrameKernel,
                         ::testing::Values(StepKernel::Scalar, StepKernel::Avx2,
                                           StepKernel::Avx512),
                         kernelName);

// What odeStep with a frame (and a tangent) gives a trajectory in `steps` steps,
// stopping where a step leaves the double range (error 6) or at step `end` of the
// state's count; the states on the way.
struct Reference {
  OdeTrajectory last;
  OdeTangentFrame frame;
  OdeTangent tangent;
  std::vector<OdeState> states;  // states[k]: after k steps
};

Reference referenceRun(OdeTrajectory t, OdeTangentFrame frame, OdeTangent tangent,
                       std::int64_t steps, std::int64_t end = kNever) {
  Reference r;
  r.states.push_back(t.state);
  for (std::int64_t s = 0; s < steps && t.error == 0 && t.state.step < end; ++s) {
    OdeState withTangent = t.state;
    OdeTangent nextTangent = tangent;
    const OdeQuantity tangentResult = odeStep(t.params, withTangent, nextTangent);
    const OdeQuantity result = odeStep(t.params, t.state, frame);
    EXPECT_EQ(result, tangentResult);
    if (result != OdeQuantity::None) {
      t.error = 6;
      break;
    }
    EXPECT_EQ(bitsOf(t.state), bitsOf(withTangent)) << "the frame changed the step";
    tangent = nextTangent;
    r.states.push_back(t.state);
  }
  r.last = t;
  r.frame = frame;
  r.tangent = tangent;
  return r;
}

struct Case {
  OdeTrajectory trajectory;
  OdeTangentFrame frame;
};

// Random trajectories of four kinds: realistic; extreme; growing until they leave the
// double range; and twins with a coupling up to 1e308, whose frames leave the double
// range while their states stay. Their frames start as the measure's, with log sums and
// steps of an earlier stretch, lost already, or with a zero vector (lost at the first
// step).
std::vector<Case> randomCases(std::mt19937_64& random, int count) {
  const auto between = [&](double low, double high) { return testing::between(random, low, high); };
  std::vector<Case> cases;
  for (int i = 0; i < count; ++i) {
    Case c;
    c.trajectory = testing::randomTrajectory(random, 4);
    switch (random() % 6) {
      case 0:
        for (double& sum : c.frame.logSum) sum = between(-100, 100);
        c.frame.steps = static_cast<std::int64_t>(random() % 100000);
        break;
      case 1:
        c.frame.lost = true;
        break;
      case 2:
        for (double& x : c.frame.v[random() % 4]) x = 0;
        break;
      default:
        break;  // the measure's start
    }
    cases.push_back(c);
  }
  return cases;
}

using EndingObserver = testing::EndingObserver<Reference>;

TEST_P(OdeFrameKernel, BatchesGiveOdeStepsFramesWithOverflowsLossesAndEndings) {
  std::mt19937_64 random(5151);
  int overflows = 0, losses = 0, endings = 0, carried = 0;
  for (int size = 1; size <= 17; ++size) {
    for (const bool observed : {false, true}) {
      // Frames alone, and beside tangents and bounds.
      for (const bool withTangents : {false, true}) {
        const std::int64_t steps = observed ? 300 : 1 + static_cast<std::int64_t>(random() % 300);
        SCOPED_TRACE("batch of " + std::to_string(size) + ", " + std::to_string(steps) + " steps" +
                     (observed ? ", observed" : "") + (withTangents ? ", with tangents" : ""));
        const std::vector<Case> cases = randomCases(random, size);
        std::vector<OdeTrajectory> batch;
        std::vector<OdeTangentFrame> frames;
        std::vector<OdeTangent> tangents;
        std::vector<OdeAngleBounds> bounds;
        std::vector<std::int64_t> ends;
        std::vector<Reference> references;
        for (const Case& c : cases) {
          batch.push_back(c.trajectory);
          frames.push_back(c.frame);
          tangents.emplace_back();
          bounds.emplace_back();
          const bool ending = observed && random() % 2 == 0;
          ends.push_back(ending ? c.trajectory.state.step + 1 +
                                      static_cast<std::int64_t>(random() % 300)
                                : kNever);
          references.push_back(
              referenceRun(c.trajectory, c.frame, OdeTangent{}, steps, ends.back()));
          const Reference& r = references.back();
          overflows += r.last.error != 0 && c.trajectory.error == 0;
          losses += r.frame.lost && !c.frame.lost;
          endings += r.last.state.step == ends.back();
          carried += r.frame.steps > c.frame.steps && !r.frame.lost;
        }
        EndingObserver observer(references, ends);
        OdeBatchCarry carry{{}, {}, frames};
        if (withTangents) carry = OdeBatchCarry{tangents, bounds, frames};
        odeStepBatch(batch, carry, steps, GetParam(), observed ? &observer : nullptr);
        for (std::size_t i = 0; i < batch.size(); ++i) {
          EXPECT_EQ(batch[i].error, references[i].last.error) << i;
          EXPECT_EQ(bitsOf(batch[i].state), bitsOf(references[i].last.state)) << i;
          EXPECT_EQ(bitsOf(frames[i]), bitsOf(references[i].frame)) << i;
          if (withTangents) {
            EXPECT_EQ(bitsOf(tangents[i]), bitsOf(references[i].tangent)) << i;
          }
        }
      }
    }
  }
  // The table holds what it is meant to test.
  EXPECT_GT(overflows, 15);
  EXPECT_GT(losses, 15);
  EXPECT_GT(endings, 15);
  EXPECT_GT(carried, 100);
}

TEST_P(OdeFrameKernel, LongChaoticRunsKeepOdeStepsFrames) {
  std::mt19937_64 random(73);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<OdeTrajectory> batch;
  std::vector<OdeTangentFrame> frames(13);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    OdeTrajectory t;
    t.params = {0.5, 1.4 + 0.2 * unit(random), 0.73, 0.01, 0.2, 0.02};
    t.state = odeStart(2 * unit(random) - 1, 3 * unit(random), 2 * unit(random) - 1, 0);
    batch.push_back(t);
  }
  constexpr std::int64_t kSteps = 20000;
  std::vector<OdeTrajectory> expected = batch;
  std::vector<OdeTangentFrame> expectedFrames = frames;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    for (std::int64_t s = 0; s < kSteps; ++s) {
      ASSERT_EQ(odeStep(expected[i].params, expected[i].state, expectedFrames[i]),
                OdeQuantity::None);
    }
  }
  odeStepBatch(batch, OdeBatchCarry{{}, {}, frames}, kSteps, GetParam());
  for (std::size_t i = 0; i < batch.size(); ++i) {
    EXPECT_EQ(bitsOf(batch[i].state), bitsOf(expected[i].state)) << i;
    EXPECT_EQ(bitsOf(frames[i]), bitsOf(expectedFrames[i])) << i;
    EXPECT_EQ(frames[i].steps, kSteps) << i;
  }
}

TEST(OdeFrameBatch, SizesThatDifferAreRefused) {
  std::vector<OdeTrajectory> batch(3);
  std::vector<OdeTangentFrame> frames(2);
  EXPECT_THROW(odeStepBatch(batch, OdeBatchCarry{{}, {}, frames}, 1, StepKernel::Scalar),
               std::invalid_argument);
}

}  // namespace
}  // namespace pendula::lab

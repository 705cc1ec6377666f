// The ode model's batch kernels against odeStep, bit for bit: their sines, random
// trajectories in partial batches with overflows and an observer, the bounds of their
// angles, a long run of fast rotations; and the choice of the kernel by PENDULA_KERNEL.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "lab/step/guarded_step.h"
#include "lab/step/ode/ode_batch.h"
#include "lab/step/ode/ode_kernel.h"
#include "lab/step/ode/ode_model.h"
#include "lab/step/ode/ode_sine.h"
#include "lab/step/ode/ode_test_batches.h"
#include "lab/step/ode/ode_test_trajectories.h"

namespace pendula::lab {
namespace {

using testing::bitsOf;
using testing::kernelName;

// Skips the test where the CPU lacks `kernel`, after checking that asking for it is
// refused.
void skipUnlessAvailable(StepKernel kernel) {
  if (stepKernelAvailable(kernel)) return;
  std::vector<OdeTrajectory> one(1);
  EXPECT_THROW(odeStepBatch(one, 1, kernel), std::invalid_argument);
  GTEST_SKIP() << "this CPU lacks the " << odeKernelName(kernel) << " kernel";
}

// Each vector kernel.
class OdeVectorKernel : public ::testing::TestWithParam<StepKernel> {
 protected:
  void SetUp() override { skipUnlessAvailable(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Kernels, OdeVectorKernel,
                         ::testing::Values(StepKernel::Avx2, StepKernel::Avx512), kernelName);

// Arguments over many magnitudes, both signs, around multiples of pi / 2, on both sides
// of the bound between the sine's two forms, and the values at the edges.
std::vector<double> sineArguments() {
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_int_distribution<int> exponent(-1074, 1023);
  std::uniform_int_distribution<int> quarter(-2000000, 2000000);
  std::vector<double> x;
  constexpr int kEach = 200000;
  for (int i = 0; i < kEach; ++i) {
    x.push_back(std::ldexp(unit(random), exponent(random)));         // anywhere in the range
    x.push_back(unit(random) * 1e14);                                // the fast form's range
    x.push_back(unit(random) * 1e16);                                // mostly beyond it
    x.push_back(quarter(random) * (kPi / 2) + unit(random) * 1e-9);  // near sin's zeros, ones
    x.push_back(std::ldexp(unit(random), -30 + i % 40));             // small and moderate
  }
  using Limits = std::numeric_limits<double>;
  const double inf = Limits::infinity(), nan = Limits::quiet_NaN(), top = Limits::max();
  const double boundary = ode::kFastSineRange;
  const double above = std::nextafter(boundary, inf), below = std::nextafter(boundary, 0.0);
  for (const double edge : {0.0,
                            -0.0,
                            Limits::denorm_min(),
                            -Limits::denorm_min(),
                            1e-310,
                            -3.3e-320,
                            Limits::min(),
                            -Limits::min(),
                            boundary,
                            -boundary,
                            above,
                            -above,
                            below,
                            -below,
                            top,
                            -top,
                            inf,
                            -inf,
                            nan,
                            -nan,
                            kPi,
                            -kPi,
                            kPi / 2,
                            1e300,
                            -1e22}) {
    x.push_back(edge);
  }
  std::shuffle(x.begin(), x.end(), random);  // fast and slow lanes side by side
  return x;
}

TEST_P(OdeVectorKernel, TheSinesAreTheScalarKernelsBits) {
  const std::vector<double> x = sineArguments();
  std::vector<double> scalar(x.size()), vector(x.size());
  odeSines(StepKernel::Scalar, x, scalar);
  odeSines(GetParam(), x, vector);
  int differences = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (std::bit_cast<std::uint64_t>(scalar[i]) != std::bit_cast<std::uint64_t>(vector[i])) {
      if (++differences <= 10) {
        ADD_FAILURE() << "sin(" << x[i] << "): scalar " << scalar[i] << ", vector " << vector[i];
      }
    }
  }
  EXPECT_EQ(differences, 0);
  // The two forms differ on some arguments on each side of the bound, so that a lane
  // taking the wrong form would show above.
  int fastDiffers = 0, slowDiffers = 0;
  for (const double a : x) {
    if (Sleef_cinz_sind1_u35purec(a) == Sleef_cinz_sind1_u10purec(a)) continue;
    (std::fabs(a) <= ode::kFastSineRange ? fastDiffers : slowDiffers) += 1;
  }
  EXPECT_GT(fastDiffers, 100);
  EXPECT_GT(slowDiffers, 100);
}

// What odeStep gives a trajectory in `steps` steps, stopping where a step leaves the
// double range (error 6) or at step `end` of the state's count; every state on the way.
struct Reference {
  OdeTrajectory last;
  std::vector<OdeState> states;  // states[k]: after k steps
};

Reference referenceRun(OdeTrajectory t, std::int64_t steps,
                       std::int64_t end = std::numeric_limits<std::int64_t>::max()) {
  Reference r;
  r.states.push_back(t.state);
  if (t.error != 0) {
    r.last = t;
    return r;
  }
  for (std::int64_t s = 0; s < steps && t.state.step < end; ++s) {
    if (odeStep(t.params, t.state) != OdeQuantity::None) {
      t.error = 6;
      break;
    }
    r.states.push_back(t.state);
  }
  r.last = t;
  return r;
}

// Random trajectories of the three kinds of testing::randomKind.
std::vector<OdeTrajectory> randomTrajectories(std::mt19937_64& random, int count) {
  std::vector<OdeTrajectory> batch;
  for (int i = 0; i < count; ++i) batch.push_back(testing::randomTrajectory(random, 3));
  return batch;
}

// Ends trajectory i once its step count reaches ends[i], and checks that every state
// shown is odeStep's, in order, and only while the trajectory runs.
class EndingObserver : public OdeStepObserver {
 public:
  EndingObserver(const std::vector<Reference>& references, const std::vector<std::int64_t>& ends)
      : references_(references), ends_(ends), shown_(ends.size(), 0) {}

  std::uint32_t stepped(std::size_t first, std::uint32_t lanes, const OdeState* states) override {
    std::uint32_t ended = 0;
    for (std::uint32_t bits = lanes; bits != 0; bits &= bits - 1) {
      const int j = __builtin_ctz(bits);
      const std::size_t i = first + j;
      if (i >= references_.size()) {
        ADD_FAILURE() << "lane " << j << " past the batch's end is shown";
        continue;
      }
      const std::vector<OdeState>& expected = references_[i].states;
      if (++shown_[i] >= expected.size()) {
        ADD_FAILURE() << "trajectory " << i << " is shown after it ended";
        continue;
      }
      EXPECT_EQ(bitsOf(states[j]), bitsOf(expected[shown_[i]])) << i << " after " << shown_[i];
      if (states[j].step >= ends_[i]) ended |= 1u << j;
    }
    return ended;
  }

  // How many steps of trajectory i were shown.
  std::size_t shown(std::size_t i) const { return shown_[i]; }

 private:
  const std::vector<Reference>& references_;
  const std::vector<std::int64_t>& ends_;
  std::vector<std::size_t> shown_;
};

class OdeKernel : public ::testing::TestWithParam<StepKernel> {
 protected:
  void SetUp() override { skipUnlessAvailable(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Kernels, OdeKernel,
                         ::testing::Values(StepKernel::Scalar, StepKernel::Avx2,
                                           StepKernel::Avx512),
                         kernelName);

TEST_P(OdeKernel, BatchesGiveOdeStepsBitsWithOverflowsAndEndings) {
  std::mt19937_64 random(77);
  int overflows = 0, endings = 0;
  for (int size = 1; size <= 17; ++size) {
    for (const bool observed : {false, true}) {
      for (const std::int64_t steps : {std::int64_t{0}, std::int64_t{1}, std::int64_t{300}}) {
        SCOPED_TRACE("batch of " + std::to_string(size) + ", " + std::to_string(steps) + " steps" +
                     (observed ? ", observed" : ""));
        std::vector<OdeTrajectory> batch = randomTrajectories(random, size);
        // The observer ends some trajectories at a chosen step, others never.
        std::vector<std::int64_t> ends;
        for (const OdeTrajectory& t : batch) {
          const bool ending = observed && random() % 2 == 0;
          ends.push_back(ending ? t.state.step + 1 + static_cast<std::int64_t>(random() % 300)
                                : std::numeric_limits<std::int64_t>::max());
        }
        std::vector<Reference> references;
        for (std::size_t i = 0; i < batch.size(); ++i) {
          references.push_back(referenceRun(batch[i], steps, ends[i]));
          overflows += references.back().last.error != 0 && batch[i].error == 0;
          endings += references.back().last.state.step == ends[i];
        }
        EndingObserver observer(references, ends);
        odeStepBatch(batch, steps, GetParam(), observed ? &observer : nullptr);
        for (std::size_t i = 0; i < batch.size(); ++i) {
          EXPECT_EQ(batch[i].error, references[i].last.error) << i;
          EXPECT_EQ(bitsOf(batch[i].state), bitsOf(references[i].last.state)) << i;
          if (observed) {
            EXPECT_EQ(observer.shown(i), references[i].states.size() - 1) << i;
          }
        }
      }
    }
  }
  // The table holds what it is meant to test.
  EXPECT_GT(overflows, 20);
  EXPECT_GT(endings, 20);
}

// Batches whose running trajectories share one drive (its frequency, the step size and
// the step count), as a sweep's points mostly do, which the kernels step with one sine
// call for several steps of the drive: partial batches, step counts that end between
// those calls, overflows, endings, and now and then one trajectory whose drive differs.
TEST_P(OdeKernel, TrajectoriesSharingADriveGiveOdeStepsBits) {
  std::mt19937_64 random(2512);
  int overflows = 0, endings = 0, shared = 0;
  for (int size = 1; size <= 17; ++size) {
    for (const std::int64_t steps : {1, 2, 3, 7, 300}) {
      const bool observed = (size + steps) % 2 == 0;
      SCOPED_TRACE("batch of " + std::to_string(size) + ", " + std::to_string(steps) + " steps" +
                   (observed ? ", observed" : ""));
      std::vector<OdeTrajectory> batch = randomTrajectories(random, size);
      const double frequency = std::pow(10.0, testing::between(random, -2, 2));
      const double stepSize = testing::between(random, 0.001, 0.2);
      const std::int64_t step =
          random() % 2 == 0 ? 0 : static_cast<std::int64_t>(testing::between(random, 0, 4e9));
      const int odd = random() % 4 == 0 ? static_cast<int>(random() % size) : -1;
      for (int i = 0; i < size; ++i) {
        batch[i].params.driveFrequency = frequency;
        batch[i].params.stepSize = stepSize;
        batch[i].state.step = step;
      }
      if (odd >= 0) batch[odd].state.step += 1 + static_cast<std::int64_t>(random() % 3);
      shared += odd < 0;
      std::vector<std::int64_t> ends;
      std::vector<Reference> references;
      for (const OdeTrajectory& t : batch) {
        const bool ending = observed && random() % 2 == 0;
        ends.push_back(ending ? t.state.step + 1 + static_cast<std::int64_t>(random() % 300)
                              : std::numeric_limits<std::int64_t>::max());
        references.push_back(referenceRun(t, steps, ends.back()));
        overflows += references.back().last.error != 0 && t.error == 0;
        endings += references.back().last.state.step == ends.back();
      }
      EndingObserver observer(references, ends);
      odeStepBatch(batch, steps, GetParam(), observed ? &observer : nullptr);
      for (std::size_t i = 0; i < batch.size(); ++i) {
        EXPECT_EQ(batch[i].error, references[i].last.error) << i;
        EXPECT_EQ(bitsOf(batch[i].state), bitsOf(references[i].last.state)) << i;
        if (observed) {
          EXPECT_EQ(observer.shown(i), references[i].states.size() - 1) << i;
        }
      }
    }
  }
  EXPECT_GT(overflows, 10);
  EXPECT_GT(endings, 10);
  EXPECT_GT(shared, 40);
}

// The bounds of the whole angles over the states after each of a reference's steps,
// folded one by one as MotionRange folds them.
OdeAngleBounds boundsOfSteps(const Reference& r) {
  OdeAngleBounds b;
  for (std::size_t k = 1; k < r.states.size(); ++k) {
    const double right = r.states[k].right.value(), left = r.states[k].left.value();
    b.rightMin = k == 1 ? right : std::min(b.rightMin, right);
    b.rightMax = k == 1 ? right : std::max(b.rightMax, right);
    b.leftMin = k == 1 ? left : std::min(b.leftMin, left);
    b.leftMax = k == 1 ? left : std::max(b.leftMax, left);
  }
  return b;
}

std::array<std::uint64_t, 4> bitsOf(const OdeAngleBounds& b) {
  return {std::bit_cast<std::uint64_t>(b.rightMin), std::bit_cast<std::uint64_t>(b.rightMax),
          std::bit_cast<std::uint64_t>(b.leftMin), std::bit_cast<std::uint64_t>(b.leftMax)};
}

// A batch keeping its angle bounds, alone or beside tangents, over one call or two
// (the bounds go on from where the first left them): the bounds are those of every state
// the steps gave, up to an overflow or an ending, and the states and tangents are those
// of the same batch without bounds.
TEST_P(OdeKernel, BatchBoundsAreTheRangeOfEveryStateStepped) {
  std::mt19937_64 random(1225);
  int overflows = 0, endings = 0, widened = 0;
  for (int size = 1; size <= 17; ++size) {
    for (const bool observed : {false, true}) {
      for (const std::int64_t steps : {std::int64_t{0}, std::int64_t{1}, std::int64_t{300}}) {
        const bool tangents = (size + steps) % 2 == 0;
        const bool twoCalls = !observed && steps > 0 && size % 3 != 0;
        SCOPED_TRACE("batch of " + std::to_string(size) + ", " + std::to_string(steps) + " steps" +
                     (observed ? ", observed" : "") + (tangents ? ", tangents" : "") +
                     (twoCalls ? ", two calls" : ""));
        const std::vector<OdeTrajectory> start = randomTrajectories(random, size);
        std::vector<std::int64_t> ends;
        std::vector<Reference> references;
        for (const OdeTrajectory& t : start) {
          const bool ending = observed && random() % 2 == 0;
          ends.push_back(ending ? t.state.step + 1 + static_cast<std::int64_t>(random() % 300)
                                : std::numeric_limits<std::int64_t>::max());
          references.push_back(referenceRun(t, steps, ends.back()));
          overflows += references.back().last.error != 0 && t.error == 0;
          endings += references.back().last.state.step == ends.back();
        }
        std::vector<OdeTrajectory> bare = start, bounded = start;
        std::vector<OdeTangent> bareTangents(tangents ? size : 0), carried = bareTangents;
        std::vector<OdeAngleBounds> bounds(size);
        EndingObserver bareObserver(references, ends), observer(references, ends);
        odeStepBatch(bare, OdeBatchCarry{bareTangents, {}}, steps, GetParam(),
                     observed ? &bareObserver : nullptr);
        const std::int64_t firstCall = twoCalls ? steps / 2 : steps;
        odeStepBatch(bounded, OdeBatchCarry{carried, bounds}, firstCall, GetParam(),
                     observed ? &observer : nullptr);
        if (twoCalls) {
          odeStepBatch(bounded, OdeBatchCarry{carried, bounds}, steps - firstCall, GetParam());
        }
        for (std::size_t i = 0; i < bounded.size(); ++i) {
          EXPECT_EQ(bounded[i].error, bare[i].error) << i;
          EXPECT_EQ(bitsOf(bounded[i].state), bitsOf(bare[i].state)) << i;
          if (tangents) {
            EXPECT_EQ(bitsOf(carried[i]), bitsOf(bareTangents[i])) << i;
          }
          const OdeAngleBounds expected = boundsOfSteps(references[i]);
          EXPECT_EQ(bitsOf(bounds[i]), bitsOf(expected)) << i;
          EXPECT_EQ(bounds[i].empty(), references[i].states.size() == 1) << i;
          widened += expected.rightMin < expected.rightMax && expected.leftMin < expected.leftMax;
        }
      }
    }
  }
  EXPECT_GT(overflows, 20);
  EXPECT_GT(endings, 20);
  EXPECT_GT(widened, 100);
}

TEST(OdeBatchBounds, SizesThatDifferAreRefused) {
  std::vector<OdeTrajectory> batch(3);
  std::vector<OdeAngleBounds> bounds(2);
  EXPECT_THROW(odeStepBatch(batch, OdeBatchCarry{{}, bounds}, 1, StepKernel::Scalar),
               std::invalid_argument);
}

TEST_P(OdeKernel, LongRunsOfFastRotationsKeepOdeStepsBits) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<OdeTrajectory> batch;
  for (int i = 0; i < 64; ++i) {
    OdeTrajectory t;
    t.params = {0.001 * unit(random), 1.5 * unit(random), 0.5 + 2 * unit(random),
                0.001 * unit(random), 0.2 * unit(random), 0.01 + 0.02 * unit(random)};
    const double spin = (i % 2 == 0 ? 1 : -1) * (5 + 45 * unit(random));
    t.state = odeStart(6 * unit(random) - 3, spin, 6 * unit(random) - 3, -spin * unit(random));
    batch.push_back(t);
  }
  constexpr std::int64_t kSteps = 20000;
  std::vector<OdeTrajectory> expected = batch;
  double mostTurns = 0;
  for (OdeTrajectory& t : expected) {
    t = referenceRun(t, kSteps).last;
    mostTurns = std::fmax(mostTurns, std::fabs(t.state.right.turns));
  }
  odeStepBatch(batch, kSteps, GetParam());
  for (std::size_t i = 0; i < batch.size(); ++i) {
    EXPECT_EQ(batch[i].error, 0) << i;
    EXPECT_EQ(bitsOf(batch[i].state), bitsOf(expected[i].state)) << i;
  }
  EXPECT_GT(mostTurns, 1000);
}

// PENDULA_KERNEL for the test's lifetime, and as it was afterwards.
class KernelVariable {
 public:
  explicit KernelVariable(const char* value) {
    if (const char* old = std::getenv("PENDULA_KERNEL")) old_ = old;
    if (value != nullptr) {
      setenv("PENDULA_KERNEL", value, 1);
    } else {
      unsetenv("PENDULA_KERNEL");
    }
  }
  ~KernelVariable() {
    if (old_) {
      setenv("PENDULA_KERNEL", old_->c_str(), 1);
    } else {
      unsetenv("PENDULA_KERNEL");
    }
  }

 private:
  std::optional<std::string> old_;
};

// The message of the std::invalid_argument that `kernel` throws, empty for none.
template <class F>
std::string refusal(F kernel) {
  try {
    kernel();
  } catch (const std::invalid_argument& error) {
    return error.what();
  }
  return "";
}

bool scalarOnly(StepKernel kernel) { return kernel == StepKernel::Scalar; }
bool noAvx512(StepKernel kernel) { return kernel != StepKernel::Avx512; }

TEST(OdeKernelChoice, PendulaKernelForcesAKernelTheCpuHas) {
  for (const StepKernel kernel : {StepKernel::Scalar, StepKernel::Avx2, StepKernel::Avx512}) {
    const KernelVariable variable(odeKernelName(kernel));
    if (stepKernelAvailable(kernel)) {
      EXPECT_EQ(odeKernelFromEnvironment(), kernel);
    } else {
      const std::string message = refusal([] { odeKernelFromEnvironment(); });
      EXPECT_NE(message.find(odeKernelName(kernel)), std::string::npos) << message;
    }
  }
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    const KernelVariable variable(unset);
    EXPECT_EQ(odeKernelFromEnvironment(), bestStepKernel());
  }
}

TEST(OdeKernelChoice, AnUnknownOrMissingKernelIsRefusedWithTheKernelsAtHand) {
  struct Case {
    const char* value;
    bool (*available)(StepKernel);
    const char* has;  // the kernels the message lists
  };
  for (const Case c :
       {Case{"avx2", scalarOnly, "it has scalar"}, Case{"avx512", scalarOnly, "it has scalar"},
        Case{"avx512", noAvx512, "it has scalar, avx2"},
        Case{"sse", noAvx512, "this CPU has scalar, avx2"},
        Case{"AVX2", noAvx512, "this CPU has scalar, avx2"},
        Case{"avx2 ", noAvx512, "this CPU has scalar, avx2"}}) {
    const std::string message = refusal([&] { odeKernelNamed(c.value, c.available); });
    EXPECT_NE(message.find(std::string("PENDULA_KERNEL=") + c.value + ":"), std::string::npos)
        << message;
    EXPECT_NE(message.find(c.has), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
  EXPECT_EQ(odeKernelNamed(nullptr, scalarOnly), StepKernel::Scalar);
  EXPECT_EQ(odeKernelNamed(nullptr, noAvx512), StepKernel::Avx2);
  EXPECT_EQ(odeKernelNamed("scalar", noAvx512), StepKernel::Scalar);
  // Through the environment as well.
  const KernelVariable variable("fastest");
  EXPECT_NE(refusal([] { odeKernelFromEnvironment(); }).find("PENDULA_KERNEL=fastest"),
            std::string::npos);
}

}  // namespace
}  // namespace pendula::lab

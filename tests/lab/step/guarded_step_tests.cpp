// The guarded step against the reference step, bit for bit: a table of long runs on
// every kernel this CPU has, random states and parameters, and values that sit on a
// float rounding boundary.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "lab/step/guarded_step.h"
#include "main/pendulum_model.h"
#include "services/runtime/errors.h"
#include "services/runtime/number_forms.h"

namespace pendula {
namespace {

// Comparing the patterns instead of the floats tells -0 from +0, and lets two NaNs of the same
// pattern count as equal, where == would do the opposite of both.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// The integrated values and the time, bit for bit.
::testing::AssertionResult sameState(const SimState& expected, const SimState& actual) {
  // The two arrays must list the fields in the same order, since the index is what a failure
  // prints: 0 and 1 are the right angle and velocity, 2 and 3 the left ones, 4 the time.
  const float e[] = {expected.rightAngle, expected.rightVelocity, expected.leftAngle,
                     expected.leftVelocity, expected.time};
  const float a[] = {actual.rightAngle, actual.rightVelocity, actual.leftAngle, actual.leftVelocity,
                     actual.time};
  for (int i = 0; i < 5; ++i) {
    if (bits(e[i]) != bits(a[i])) {
      return ::testing::AssertionFailure()
             << "value " << i << ": expected " << e[i] << " (" << std::hex << bits(e[i])
             << "), got " << a[i] << " (" << bits(a[i]) << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// One bulk step of the reference: rk4Step, then the run loop's time update. Returns the
// error code it raised, 0 for none; the state is what the step left.
int referenceStep(const PendulumParams& params, SimState& state) {
  // Both calls are inside the try, and a throw from rk4Step skips the time update, so a failed
  // step keeps its old time beside whatever rk4Step had already written. Nothing is rolled back,
  // because the tests compare that partial state too.
  try {
    rk4Step(params, state);
    // The cast makes the addition run in long double, so storeSingle does the rounding to float.
    state.time = storeSingle(static_cast<long double>(state.time) + params.stepSize);
  } catch (const RunError& error) {
    return error.code;
  }
  return 0;
}

// The counterpart of referenceStep, with the same order and the same handling of errors, so the
// two can be compared after failed steps as well. The counts add up in stats over successive
// calls, which the callers' totals rely on.
int guardedStep(const PendulumParams& params, SimState& state, GuardStats& stats,
                StepKernel kernel = bestStepKernel()) {
  try {
    guardedRk4Step(params, state, kernel, &stats);
    state.time = guardedTimeAfterStep(state.time, params.stepSize, &stats);
  } catch (const RunError& error) {
    return error.code;
  }
  return 0;
}

// The step sizes as the run loop derives them.
PendulumParams withSteps(PendulumParams params) {
  // Both are derived from stepSize, so this has to run after the last change to stepSize, or the
  // step would mix two sizes. A stepSize of 50 gives a halfStep of 25 and a sixthStep of the float
  // for 8.333.
  params.halfStep = storeSingle(static_cast<long double>(params.stepSize) / 2);
  params.sixthStep = storeSingle(static_cast<long double>(params.stepSize) / 6);
  return params;
}

// Kernels that this machine cannot run are left out, so the tests that loop over this list cover
// different kernels on different CPUs.
std::vector<StepKernel> availableKernels() {
  std::vector<StepKernel> kernels;
  for (StepKernel kernel : {StepKernel::Scalar, StepKernel::Avx2, StepKernel::Avx512}) {
    if (stepKernelAvailable(kernel)) kernels.push_back(kernel);
  }
  return kernels;
}

// A starting point and the longest run from it. The run ends early at its first error, so steps is
// an upper limit for the cases that expect one.
struct RunCase {
  const char* name;
  PendulumParams params;
  SimState state;
  int steps;
  int expectedError;  // the error the reference raises within the run, 0 for none
};

// setDefaults fills parameters and state together; this keeps the first and drops the second, and
// defaultState does the reverse.
PendulumParams defaultParams() {
  PendulumParams params;
  SimState state;
  setDefaults(params, state);
  return params;
}

SimState defaultState() {
  PendulumParams params;
  SimState state;
  setDefaults(params, state);
  return state;
}

// The change is applied before withSteps, so a case sets only stepSize and gets matching half and
// sixth steps; values it wrote to those two itself would be overwritten.
RunCase runCase(const char* name, int steps, int expectedError,
                void (*change)(PendulumParams&, SimState&)) {
  PendulumParams params = defaultParams();
  SimState state = defaultState();
  change(params, state);
  return {name, withSteps(params), state, steps, expectedError};
}

// Built once and returned by reference, so the order is fixed and the tests can use an index into
// this table to find a trajectory's case again.
const std::vector<RunCase>& runCases() {
  static const std::vector<RunCase> cases = {
      runCase("defaults", 20000, 0, [](PendulumParams&, SimState&) {}),
      runCase("whirling_many_turns", 20000, 0,
              [](PendulumParams& p, SimState& s) {
                s.rightVelocity = 40;
                s.leftVelocity = -25;
                p.rightFriction = 0;
                p.leftFriction = 0;
                p.driveAmplitude = 3;
              }),
      runCase("far_from_zero_angles", 5000, 0,
              [](PendulumParams&, SimState& s) {
                // Floats near 123456.7 are 2^-7 apart, those near 9876543 a whole 1 apart, and at
                // time 1e6 the spacing is 0.0625, so a step below 0.03125 leaves the time where it
                // is. The case exercises rounding that swallows much of each increment.
                s.rightAngle = 123456.7f;
                s.leftAngle = -9876543.0f;
                s.time = 1.0e6f;
              }),
      runCase("tiny_step", 5000, 0, [](PendulumParams& p, SimState&) { p.stepSize = 1e-6f; }),
      runCase("subnormal_step", 2000, 0, [](PendulumParams& p, SimState&) { p.stepSize = 1e-40f; }),
      runCase("zero_step", 200, 0, [](PendulumParams& p, SimState&) { p.stepSize = 0; }),
      runCase("huge_step", 3000, 0, [](PendulumParams& p, SimState&) { p.stepSize = 0.9f; }),
      runCase("zero_drive_frequency", 20000, 0,
              [](PendulumParams& p, SimState&) {
                p.driveFrequency = 0;
                p.driveAmplitude = 4;
              }),
      runCase("at_rest", 2000, 0,
              [](PendulumParams& p, SimState& s) {
                p.driveAmplitude = 0;
                s.rightVelocity = 0;
              }),
      runCase("strong_coupling_and_friction", 10000, 0,
              [](PendulumParams& p, SimState& s) {
                p.coupling = 25;
                p.rightFriction = 3;
                p.leftFriction = 0.5f;
                s.leftAngle = 2;
              }),
      // Growing without bound until a stored value overflows.
      runCase("explodes_with_a_huge_step", 5000, 6,
              [](PendulumParams& p, SimState& s) {
                // A negative friction pushes along the velocity instead of against it, so the
                // speed feeds its own growth.
                p.stepSize = 50;
                p.rightFriction = -2;
                s.rightVelocity = 100;
              }),
      runCase("overflow_near_the_float_limit", 2000, 6,
              [](PendulumParams& p, SimState& s) {
                // The friction term starts at 1e30 * 1e8 = 1e38, which a float still holds (its
                // limit is about 3.4e38); the first growth of the velocity takes the next one far
                // past it.
                p.rightFriction = -1e30f;
                p.stepSize = 1;
                s.rightVelocity = 1e8f;
              }),
      runCase("velocity_at_the_float_limit", 50, 6,
              [](PendulumParams& p, SimState& s) {
                // With a half step of 5e29, the right angle's advance is about 5e29 * 3e38 =
                // 1.5e68: beyond a float but well within a double, so the overflow shows up on
                // storing the value and not in the arithmetic.
                p.stepSize = 1e30f;
                s.rightVelocity = 3e38f;
                s.leftVelocity = -3.4e38f;
              }),
  };
  return cases;
}

TEST(GuardedStep, EveryRunOfTheTableGivesTheReferenceBitsAndErrors) {
  for (StepKernel kernel : availableKernels()) {
    SCOPED_TRACE(stepKernelName(kernel));
    for (const RunCase& run : runCases()) {
      SCOPED_TRACE(run.name);
      SimState reference = run.state;
      SimState guarded = run.state;
      GuardStats stats;
      int referenceError = 0;
      std::uint64_t completed = 0;
      // Both states advance side by side, each from its own previous result, so the first step
      // that differs is the one reported. The step that raises the error is still compared before
      // the loop ends.
      for (int step = 1; step <= run.steps && referenceError == 0; ++step) {
        referenceError = referenceStep(run.params, reference);
        const int guardedError = guardedStep(run.params, guarded, stats, kernel);
        ASSERT_EQ(referenceError, guardedError) << "step " << step;
        ASSERT_TRUE(sameState(reference, guarded)) << "step " << step;
        // Only finished steps count, as a step that throws stores just some of its formulas. Those
        // extra ones are why the check below is a lower bound.
        completed += guardedError == 0;
      }
      // Checks the table as well: a case meant to overflow that no longer did would otherwise pass
      // without testing any error.
      EXPECT_EQ(referenceError, run.expectedError);
      // 25 stored formulas in rk4Step, one in the time update.
      EXPECT_GE(stats.formulas, 26 * completed);
    }
  }
}

TEST(GuardedStep, BatchesOfTheTableGiveTheReferenceBitsOnEveryKernel) {
  const std::vector<RunCase>& cases = runCases();
  int longest = 0;
  for (const RunCase& run : cases) longest = std::max(longest, run.steps);
  for (StepKernel kernel : availableKernels()) {
    SCOPED_TRACE(stepKernelName(kernel));
    // Each case twice, so that lanes of one group differ and the last group is short.
    std::vector<Trajectory> batch;
    std::vector<SimState> reference;
    std::vector<int> referenceError;
    for (int copy = 0; copy < 2; ++copy) {
      for (const RunCase& run : cases) {
        // The three vectors share one index. With 13 cases entered twice there are 26 entries, and
        // i % 13 finds the case of entry i: entries 2 and 15 are both far_from_zero_angles.
        batch.push_back({run.params, run.state, 0});
        reference.push_back(run.state);
        referenceError.push_back(0);
      }
    }
    GuardStats stats;
    for (int step = 1; step <= longest; ++step) {
      // The trajectories still running are gathered anew for each step, so the groups change their
      // make-up as cases finish or fail. which[j] remembers the entry that running[j] was copied
      // from.
      std::vector<Trajectory> running;
      std::vector<std::size_t> which;
      for (std::size_t i = 0; i < batch.size(); ++i) {
        if (step > cases[i % cases.size()].steps || referenceError[i] != 0) continue;
        referenceError[i] = referenceStep(batch[i].params, reference[i]);
        running.push_back(batch[i]);
        which.push_back(i);
      }
      // Reached once each case has ended; entries never start again, so later steps would be empty
      // too.
      if (running.empty()) break;
      guardedStepBatch(running, 1, kernel, &stats);
      for (std::size_t j = 0; j < running.size(); ++j) {
        const std::size_t i = which[j];
        SCOPED_TRACE(cases[i % cases.size()].name);
        ASSERT_EQ(running[j].error, referenceError[i]) << "step " << step;
        ASSERT_TRUE(sameState(reference[i], running[j].state)) << "step " << step;
        // The batch stepped a copy, so its state and error must be put back for the next step to
        // continue from them.
        batch[i] = running[j];
      }
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
      EXPECT_EQ(batch[i].error, cases[i % cases.size()].expectedError)
          << cases[i % cases.size()].name;
    }
  }
}

TEST(GuardedStep, ManyStepsInOneCallEqualSingleSteps) {
  for (StepKernel kernel : availableKernels()) {
    SCOPED_TRACE(stepKernelName(kernel));
    std::vector<Trajectory> whole;
    std::vector<Trajectory> single;
    for (const RunCase& run : runCases()) whole.push_back({run.params, run.state, 0});
    single = whole;
    // The table's own step limits do not apply here: a case listed with 50 or 200 steps may also
    // run for 700. Trajectories that fail on the way must stop inside the call, as the loop below
    // stops them by their error.
    guardedStepBatch(whole, 700, kernel);
    for (int step = 0; step < 700; ++step) {
      for (Trajectory& t : single) {
        // The single steps are the reference's, not the guarded ones, so this compares the long
        // call with the reference directly.
        if (t.error == 0) t.error = referenceStep(t.params, t.state);
      }
    }
    for (std::size_t i = 0; i < whole.size(); ++i) {
      SCOPED_TRACE(runCases()[i].name);
      EXPECT_EQ(whole[i].error, single[i].error);
      EXPECT_TRUE(sameState(single[i].state, whole[i].state));
    }
  }
}

// A trajectory that has raised its error is not stepped again.
TEST(GuardedStep, AnEndedTrajectoryStaysAsItEnded) {
  PendulumParams params = withSteps(defaultParams());
  SimState state = defaultState();
  state.time = 5;
  std::vector<Trajectory> batch = {{params, state, 6}};
  guardedStepBatch(batch, 10);
  EXPECT_EQ(batch[0].error, 6);
  EXPECT_TRUE(sameState(state, batch[0].state));
}

// Sums that are exact in double are exact in extended precision too: even on the
// midpoint between two floats both round alike, and the double result is kept.
TEST(GuardedStep, ExactSumsOnAMidpointAreKept) {
  // Half the spacing of the floats from 1 to 2, which is 2^-23.
  const float halfUlp = std::ldexp(1.0f, -24);
  struct Tie {
    float time, step;
  };
  // 1 + 2^-24 lies midway between 1 and 1 + 2^-23, and 1 + 3 * 2^-24 midway between the next two
  // floats, so the ties have an even neighbour below in one and above in the other. The spacing
  // from 2 is 2^-22 and from 2^100 is 2^77, which makes the next two midpoints as well. The last
  // sum, 0.75, is a float and needs no rounding.
  for (const Tie tie : {Tie{1.0f, halfUlp}, Tie{1.0f, 3 * halfUlp}, Tie{-2.0f, -2 * halfUlp},
                        Tie{std::ldexp(1.0f, 100), std::ldexp(1.0f, 76)}, Tie{0.25f, 0.5f}}) {
    GuardStats stats;
    const float guarded = guardedTimeAfterStep(tie.time, tie.step, &stats);
    EXPECT_EQ(bits(guarded), bits(storeSingle(static_cast<long double>(tie.time) + tie.step)));
    EXPECT_EQ(stats.formulas, 1u);
    // A correct value alone would not show which way it was reached; the zero shows that the
    // double result was kept.
    EXPECT_EQ(stats.fallbacks, 0u) << tie.time << " + " << tie.step;
  }
}

// Values whose interval reaches the midpoint between two floats go back to the
// reference formula, which settles the tie its own way.
TEST(GuardedStep, ValuesOnARoundingBoundaryFallBackToTheReference) {
  struct Boundary {
    const char* name;
    PendulumParams params;
    SimState state;
  };
  // The half step is derived here, before the blocks below, because the first of them replaces it
  // by hand. Calling withSteps afterwards would undo that.
  PendulumParams base = withSteps(defaultParams());
  std::vector<Boundary> boundaries;
  {
    // halfStep * rightVelocity = 2^-24 - 2^-70: the double sum with rightAngle 1 rounds
    // to the midpoint 1 + 2^-24, the exact one lies just below it.
    Boundary b{"advanced_value", base, defaultState()};
    // The product is (1 + 2^-23) * (1 - 2^-23) * 2^-24 = (1 - 2^-46) * 2^-24, which is 2^-24 -
    // 2^-70. Both factors are exact floats, so the value is hit without any rounding on the way
    // in.
    b.params.halfStep = std::ldexp(1.0f + std::ldexp(1.0f, -23), -12);
    b.state.rightAngle = 1;
    b.state.rightVelocity = std::ldexp(1.0f - std::ldexp(1.0f, -23), -12);
    boundaries.push_back(b);
  }
  {
    // The left velocity slope -fL * vL - sin 0 + (1 - 0) * 1 = 1 + 2^-24 exactly.
    Boundary b{"left_velocity_slope", base, defaultState()};
    // Two factors of 2^-12 with the sign turned give the 2^-24; the coupling adds the 1. The left
    // angle must stay 0 for this, as it does in the default state.
    b.params.leftFriction = -std::ldexp(1.0f, -12);
    b.params.coupling = 1;
    b.state.leftVelocity = std::ldexp(1.0f, -12);
    b.state.rightAngle = 1;
    boundaries.push_back(b);
  }
  for (const Boundary& b : boundaries) {
    SCOPED_TRACE(b.name);
    SimState reference = b.state;
    // guardedRk4Step leaves the time alone, so it is compared with rk4Step by itself. The batch
    // call includes the time update and needs the result of referenceStep, computed separately
    // below.
    rk4Step(b.params, reference);
    for (StepKernel kernel : availableKernels()) {
      SCOPED_TRACE(stepKernelName(kernel));
      SimState guarded = b.state;
      GuardStats stats;
      guardedRk4Step(b.params, guarded, kernel, &stats);
      EXPECT_TRUE(sameState(reference, guarded));
      EXPECT_GE(stats.fallbacks, 1u);
      std::vector<Trajectory> batch(3, Trajectory{b.params, b.state, 0});
      GuardStats batchStats;
      guardedStepBatch(batch, 1, kernel, &batchStats);
      SimState expected = b.state;
      referenceStep(b.params, expected);
      for (const Trajectory& t : batch) EXPECT_TRUE(sameState(expected, t.state));
      // Three equal trajectories, each with at least one fallback of its own.
      EXPECT_GE(batchStats.fallbacks, 3u);
    }
  }
}

// The error raised inside the final combination leaves the values written before it,
// exactly as the reference does.
TEST(GuardedStep, OverflowInTheCombinationLeavesTheSameHalfWrittenState) {
  PendulumParams params = defaultParams();
  params.stepSize = 10;
  params.leftFriction = -1;
  params = withSteps(params);
  SimState start = defaultState();
  start.rightVelocity = 0.5f;
  // Leaving the coupling aside, the left velocity's four stages are 1, 6, 31 and 311 times 1e36,
  // and the last still fits in a float. The left angle's combination, (1 + 2 * 6 + 2 * 31 + 311) *
  // 1e36 * 10 / 6, is about 6.4e38 and does not. So the stages pass and the error falls in the
  // final combination.
  start.leftVelocity = 1e36f;
  SimState reference = start;
  const int referenceError = referenceStep(params, reference);
  ASSERT_EQ(referenceError, 6);
  for (StepKernel kernel : availableKernels()) {
    SimState guarded = start;
    GuardStats stats;
    EXPECT_EQ(guardedStep(params, guarded, stats, kernel), 6);
    EXPECT_TRUE(sameState(reference, guarded)) << stepKernelName(kernel);
  }
  // These two checks prove that the case stops midway: the right angle has its new value and the
  // left one its old. If the defaults changed so that the overflow came earlier, the comparisons
  // above would still hold but test something else.
  EXPECT_NE(bits(reference.rightAngle), bits(start.rightAngle)) << "written before the error";
  EXPECT_EQ(bits(reference.leftAngle), bits(start.leftAngle)) << "the value that overflowed";
  for (StepKernel kernel : availableKernels()) {
    std::vector<Trajectory> batch = {{params, start, 0}};
    guardedStepBatch(batch, 1, kernel);
    EXPECT_EQ(batch[0].error, 6);
    EXPECT_TRUE(sameState(reference, batch[0].state)) << stepKernelName(kernel);
  }
}

// Random parameters and states over the whole range the dialogs and long runs reach,
// with a share of raw float patterns for the extremes.
class RandomTrajectories {
 public:
  // The seed fixes the whole sequence. Each value consumes draws from the one engine, so adding,
  // removing or reordering a draw in next() changes the trajectories after it.
  explicit RandomTrajectories(std::uint64_t seed) : engine_(seed) {}

  Trajectory next() {
    PendulumParams p;
    p.rightFriction = pick(0, 2);
    p.driveAmplitude = pick(0, 5);
    p.driveFrequency = pick(0, 5);
    p.leftFriction = pick(0, 2);
    p.coupling = pick(0, 3);
    // Uniform in the logarithm, from e^-12 (about 6e-6) to e (about 2.7), so that small steps come
    // up as often as large ones.
    p.stepSize = std::exp(std::uniform_real_distribution<float>(-12, 1)(engine_));
    SimState s;
    s.rightAngle = pickAngle();
    s.rightVelocity = pick(-30, 30);
    s.leftAngle = pickAngle();
    s.leftVelocity = pick(-30, 30);
    s.time = std::uniform_real_distribution<float>(0, 1e5f)(engine_);
    // The special cases overwrite values drawn above, each by its own chance, so several can meet
    // in one trajectory.
    if (oneIn(64)) p.stepSize = 0;
    if (oneIn(64)) p.driveFrequency = 0;
    if (oneIn(64)) s.leftAngle = s.leftVelocity = 0;
    // Now and then a velocity near the float limit, where steps overflow.
    if (oneIn(256)) s.rightVelocity = std::ldexp(pick(-1, 1), 127);
    // The half and sixth steps are derived last, since stepSize may have been set to 0 just above.
    return {withSteps(p), s, 0};
  }

 private:
  bool oneIn(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_) == 0; }
  // Mostly ordinary values, now and then any finite float with a moderate exponent.
  float pick(float low, float high) {
    if (oneIn(50)) {
      const std::uint32_t raw = static_cast<std::uint32_t>(engine_());
      // The mask keeps the sign, the fraction and the low five exponent bits, and the two bits set
      // put the exponent field between 96 and 127. The magnitude thus runs from 2^-31 to just
      // below 2 with either sign, whatever low and high are: a friction picked from 0 to 2 can
      // come out negative.
      const float value = std::bit_cast<float>((raw & 0x8fffffffu) | 0x30000000u);
      return std::isfinite(value) ? value : low;
    }
    return std::uniform_real_distribution<float>(low, high)(engine_);
  }
  float pickAngle() {
    // Near 1e7 neighbouring floats are 1 apart, so these angles carry hardly any fraction of a
    // turn.
    if (oneIn(20)) return std::uniform_real_distribution<float>(-1e7f, 1e7f)(engine_);
    return std::uniform_real_distribution<float>(-8, 8)(engine_);
  }

  std::mt19937_64 engine_;
};

// How many random states the check runs: 10^7 in the normal build, fewer under the
// sanitizers, PENDULA_RANDOM_STATES when set (make prove).
std::int64_t randomStates() {
  // The variable takes precedence over both built-in counts.
  if (const char* text = std::getenv("PENDULA_RANDOM_STATES")) return std::atoll(text);
#if defined(__SANITIZE_ADDRESS__)
  return 200000;
#else
  return 10000000;
#endif
}

// The result of one worker, summed with the others after they finish. differences counts the
// one-at-a-time and the batch result separately, so one state can add two; errors counts the
// reference's.
struct Tally {
  std::int64_t states = 0;
  std::int64_t differences = 0;
  std::int64_t errors = 0;
  GuardStats scalar;
  GuardStats batch;
  std::string firstDifference;
};

Tally checkRandom(std::uint64_t seed, std::int64_t count) {
  RandomTrajectories random(seed);
  Tally tally;
  constexpr std::size_t kChunk = 1024;
  std::vector<Trajectory> batch;
  std::vector<Trajectory> reference;
  while (tally.states < count) {
    batch.clear();
    reference.clear();
    // states advances along with i, so the last chunk is cut to fit: a count of 2500 gives chunks
    // of 1024, 1024 and 452.
    for (std::size_t i = 0; i < kChunk && tally.states < count; ++i, ++tally.states) {
      batch.push_back(random.next());
    }
    reference = batch;
    for (Trajectory& t : reference) t.error = referenceStep(t.params, t.state);
    std::vector<Trajectory> scalar = batch;
    // "Scalar" here means one trajectory per call: guardedStep uses its default, the best kernel,
    // and not StepKernel::Scalar.
    for (Trajectory& t : scalar) t.error = guardedStep(t.params, t.state, tally.scalar);
    guardedStepBatch(batch, 1, &tally.batch);
    for (std::size_t i = 0; i < batch.size(); ++i) {
      tally.errors += reference[i].error != 0;
      for (const Trajectory* t : {&scalar[i], &batch[i]}) {
        const bool same = t->error == reference[i].error && sameState(reference[i].state, t->state);
        if (same) continue;
        // Only the first difference is described, to keep the output short. If the states agree
        // and just the error codes differ, sameState has no message and the text ends after the
        // colon.
        if (tally.differences++ == 0) {
          tally.firstDifference = std::string(t == &scalar[i] ? "scalar" : "batch") + ": " +
                                  sameState(reference[i].state, t->state).message();
        }
      }
    }
  }
  return tally;
}

TEST(GuardedStep, RandomStatesAndParametersGiveTheReferenceBits) {
  const std::int64_t count = randomStates();
  // hardware_concurrency may return 0 when the number is unknown, and the clamp turns that into
  // one worker.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<Tally> tallies(threads);
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < threads; ++w) {
    // The first count % threads workers take one more, so the shares add up to count: 10000000
    // over 3 threads gives 3333334, 3333333 and 3333333.
    const std::int64_t share = count / threads + (w < count % threads ? 1 : 0);
    // Each worker writes only its own element of a vector that is already at full size, so no lock
    // is needed. w and share are captured by value because they change or end with the loop pass.
    // The seed depends on w, so the states tested depend on the number of threads.
    workers.emplace_back([&tallies, w, share] { tallies[w] = checkRandom(0x5eed0000 + w, share); });
  }
  for (std::thread& worker : workers) worker.join();
  Tally total;
  for (const Tally& t : tallies) {
    total.states += t.states;
    total.differences += t.differences;
    total.errors += t.errors;
    total.scalar.formulas += t.scalar.formulas;
    total.scalar.fallbacks += t.scalar.fallbacks;
    total.batch.formulas += t.batch.formulas;
    total.batch.fallbacks += t.batch.fallbacks;
    if (total.firstDifference.empty()) total.firstDifference = t.firstDifference;
  }
  EXPECT_EQ(total.states, count);
  EXPECT_EQ(total.differences, 0) << total.firstDifference;
  // One at a time, a step that throws stops counting where it failed, so only the finished ones
  // are sure of 26 formulas. The batch counts 26 for each trajectory, failed ones included, hence
  // the exact figure.
  EXPECT_GE(total.scalar.formulas, 26u * static_cast<std::uint64_t>(count - total.errors));
  EXPECT_EQ(total.batch.formulas, 26u * static_cast<std::uint64_t>(count));
  std::printf(
      "%lld random states on %s (%lld raised error 6): %llu formulas, %llu fallbacks "
      "(scalar), %llu formulas, %llu fallbacks (batch)\n",
      static_cast<long long>(total.states), stepKernelName(bestStepKernel()),
      static_cast<long long>(total.errors), static_cast<unsigned long long>(total.scalar.formulas),
      static_cast<unsigned long long>(total.scalar.fallbacks),
      static_cast<unsigned long long>(total.batch.formulas),
      static_cast<unsigned long long>(total.batch.fallbacks));
}

// Runs of many steps in one batch call, at step sizes and speeds where a batch takes the
// sines of a step's later points from its first point's sine and cosine: each run gives
// the reference's values and errors step for step.
TEST(GuardedStep, RandomRunsOfManyStepsGiveTheReferenceBits) {
  RandomTrajectories random(0x5eed1000);
  constexpr int kRuns = 2048;
  constexpr int kSteps = 300;
  std::vector<Trajectory> batch;
  for (int i = 0; i < kRuns; ++i) {
    Trajectory t = random.next();
    t.params.stepSize = std::min(t.params.stepSize, 0.05f);
    // next() derived the half and sixth steps from the uncapped size: 0.4 cut to 0.05 would
    // otherwise keep a halfStep of 0.2 in place of 0.025.
    t.params = withSteps(t.params);
    // At most 5 * 0.05 = 0.25 rad per step at the start, and the velocities near the float limit
    // are brought back into this range too.
    t.state.rightVelocity = std::clamp(t.state.rightVelocity, -5.0f, 5.0f);
    t.state.leftVelocity = std::clamp(t.state.leftVelocity, -5.0f, 5.0f);
    batch.push_back(t);
  }
  std::vector<Trajectory> reference = batch;
  for (Trajectory& t : reference) {
    // Stops at the first error, so the state kept is the one that the failing step left, which the
    // batch must match.
    for (int step = 0; step < kSteps && t.error == 0; ++step) {
      t.error = referenceStep(t.params, t.state);
    }
  }
  guardedStepBatch(batch, kSteps);
  int differences = 0;
  for (int i = 0; i < kRuns; ++i) {
    // The comparison is made once, on the state and error after the whole call.
    if (batch[i].error == reference[i].error && sameState(reference[i].state, batch[i].state)) {
      continue;
    }
    if (differences++ == 0) {
      ADD_FAILURE() << "run " << i << ": "
                    << sameState(reference[i].state, batch[i].state).message();
    }
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace pendula

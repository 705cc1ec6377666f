// The notes of the program model's float clock, from the clock's own float sums.
#include <gtest/gtest.h>

#include <string>

#include "lab/step/program_clock.h"
#include "test_support.h"

namespace pendula::lab {
namespace {

// The notes of a clock summed `steps` times by `step`, as the run loop sums it.
std::vector<std::string> notesOf(float step, long long steps) {
  ClockWatch watch(step);
  float time = 0;
  for (long long i = 0; i < steps; ++i) {
    const float next = time + step;  // a float sum: the run loop's storeSingle(time + step)
    watch.advanced(time, next);
    time = next;
  }
  return watch.notes();
}

TEST(ProgramClock, TheFirstBentAdvanceAndTheStopAreNotedOnce) {
  const std::vector<std::string> notes = notesOf(0.02f, 30000000);
  ASSERT_EQ(notes.size(), 2u);
  // From t = 64 the float step 0.02 is 2621 steps of 2^-17; from 2^19 its half is below
  // the spacing of the floats.
  EXPECT_EQ(notes[0],
            "the program's float clock advances by 0.0199966 instead of 0.02 from t = 64.0013");
  EXPECT_EQ(notes[1], "the program's float clock stops at t = 524288");
}

TEST(ProgramClock, AClockThatKeepsItsStepNotesNothing) {
  // A power of two is added exactly up to 2^24 times itself.
  EXPECT_TRUE(notesOf(0.25f, 1000000).empty());
  // Below t = 32 the advance of 0.02 stays within 1e-4 of the step.
  EXPECT_TRUE(notesOf(0.02f, 1600).empty());
}

}  // namespace
}  // namespace pendula::lab

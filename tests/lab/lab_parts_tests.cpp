// The lab's pieces on their own: option values read as the dialogs read them, the
// streaming comparison of verify, SHA-256, the overflow's quantity and the progress text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lab/base/input_values.h"
#include "lab/base/lab_errors.h"
#include "lab/base/model_inputs.h"
#include "lab/base/progress_line.h"
#include "lab/record/sha256.h"
#include "lab/record/text_output.h"
#include "lab/step/overflow_quantity.h"
#include "main/pendulum_model.h"
#include "services/runtime/errors.h"
#include "services/runtime/number_forms.h"
#include "test_support.h"

namespace pendula::lab {
namespace {

using pendula::testing::TempDir;
using pendula::testing::writeFile;

// These tests check small parts of the lab separately, mostly by running a table of cases through
// one call and comparing exact values or texts. Text readers either return the number or throw a
// UsageError whose message is searched for the expected words. The output comparison and the
// digest are fed in pieces, so that results cannot depend on where a piece ends. The overflow test
// sets a replay beside the real step, and the progress line runs on a clock that the test moves.
// That clock is the only state the tests share.
TEST(ModelValues, AreReadWithTheProgramsConversionAndStoredAsFloats) {
  struct Case {
    const char* text;
    ValueRange range;
    float value;
  } cases[] = {
      {"0.1", ValueRange::Any, 0.1f},         {"-.5", ValueRange::Any, -0.5f},
      {"1e3", ValueRange::Any, 1000},         {"1D3", ValueRange::Any, 1000},
      {"&H10", ValueRange::Any, 16},          {"&17", ValueRange::Any, 15},
      {" 2.5 ", ValueRange::Any, 2.5f},       {"5!", ValueRange::Any, 5},
      {"10", ValueRange::Velocity, 10},       {"-10", ValueRange::Velocity, -10},
      {"0", ValueRange::Friction, 0},         {"1", ValueRange::Friction, 1},
      {"5", ValueRange::Coupling, 5},         {"0", ValueRange::NonNegative, 0},
      {".001", ValueRange::Positive, 0.001f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The comparison is exact, so the result must be the very float of the literal. D works as an
    // exponent letter like E, &H starts a hexadecimal number and a bare & an octal one: &17 is 8 +
    // 7 = 15. The rows with a bounded range sit on its ends, which are allowed.
    EXPECT_EQ(readModelValue("--x", c.text, c.range), c.value);
  }
}

TEST(ModelValues, RefusedTextsNameTheOptionTheValueAndTheRange) {
  struct Case {
    const char* text;
    ValueRange range;
    // Searched for as a part of the message: the first six rows fix the option and the wording of
    // the range, the others just the quoted text.
    const char* message;
  } cases[] = {
      {"10.5", ValueRange::Velocity, "--x takes a number from -10 to 10, not \"10.5\""},
      {"-1e-9", ValueRange::Friction, "--x takes a number from 0 to 1, not \"-1e-9\""},
      {"5.1", ValueRange::Coupling, "--x takes a number from 0 to 5, not \"5.1\""},
      {"0", ValueRange::Positive, "--x takes a number above 0, not \"0\""},
      {"-0.001", ValueRange::NonNegative, "--x takes a number of 0 or more, not \"-0.001\""},
      {"1e39", ValueRange::Any, "--x takes a number within the float range, not \"1e39\""},
      {"1e400", ValueRange::Any, "not \"1e400\""},
      {"", ValueRange::Any, "not \"\""},
      {"-", ValueRange::Any, "not \"-\""},
      {"1.2.3", ValueRange::Any, "not \"1.2.3\""},
      {"3,5", ValueRange::Any, "not \"3,5\""},
      {"1%", ValueRange::Any, "not \"1%\""},
      {"nan", ValueRange::Any, "not \"nan\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      readModelValue("--x", c.text, c.range);
      // Reached only when the text was read without an exception. An exception of another type is
      // not caught below and fails the test too.
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

TEST(Counts, AreWholeDecimalNumbersInTheirRange) {
  EXPECT_EQ(readCount("--n", "0", 0, kMaxCount), 0);
  EXPECT_EQ(readCount("--n", "2147483647", 0, kMaxCount), kMaxCount);
  // Stricter than the model values: a blank, an exponent or a fraction is refused. 2147483648 is
  // one above the largest count, and the twenty-digit number would not even fit 64 bits.
  for (const char* text : {"", "-1", "1.5", "1e3", "2147483648", "99999999999999999999", " 5"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(readCount("--n", text, 0, kMaxCount), UsageError);
  }
  // The same text passes above with a lower bound of 0, so here it is the bound that refuses it.
  EXPECT_THROW(readCount("--n", "0", 1, kMaxCount), UsageError);
}

TEST(Sha256, GivesTheKnownDigestsAcrossPieces) {
  Sha256 empty;
  EXPECT_EQ(empty.hexDigest(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  Sha256 pieces;
  // Two updates must give the digest of the joined bytes "abc".
  pieces.update("a");
  pieces.update("bc");
  EXPECT_EQ(pieces.hexDigest(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(CompareOutput, FindsTheFirstLineThatDiffers) {
  struct Case {
    const char* name;
    const char* file;
    std::vector<const char*> pieces;  // the run's bytes, as they come
    bool identical;
    // Counted from 1; 0 means that no line differs.
    std::uint64_t line;
    // The expected line is the run's and the found line is the file's; a side that has already
    // ended gives an empty text.
    const char* expected;
    const char* found;
  } cases[] = {
      {"same", "a\nbb\nccc\n", {"a\nb", "b\ncc", "c\n"}, true, 0, "", ""},
      {"middle", "a\nbX\nccc\n", {"a\nb", "b\ncc", "c\n"}, false, 2, "bb", "bX"},
      {"first byte", "Xa\n", {"aa\n"}, false, 1, "aa", "Xa"},
      {"file shorter", "a\nb", {"a\nbb\n"}, false, 2, "bb", "b"},
      {"file longer", "a\nb\nextra\n", {"a\nb\n"}, false, 3, "", "extra"},
      {"empty run", "x\n", {}, false, 1, "", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir / "f", c.file);
    CompareOutput output("f", (dir / "f").string());
    for (const char* piece : c.pieces) output.write(piece);
    // Needed before any result is read: a file that goes on after the run's last byte, as in "file
    // longer" and "empty run", differs only once the run is known to be over.
    output.finish();
    EXPECT_EQ(output.identical(), c.identical);
    EXPECT_EQ(output.firstDifferentLine(), c.line);
    if (!c.identical) {
      EXPECT_EQ(output.expectedLine(), c.expected);
      EXPECT_EQ(output.foundLine(), c.found);
    }
  }
  // A file that cannot be opened is reported through missing(), not by an exception, and never
  // counts as identical.
  CompareOutput absent("nothing", "/nonexistent/file");
  absent.finish();
  EXPECT_TRUE(absent.missing());
  EXPECT_FALSE(absent.identical());
}

TEST(OverflowQuantity, NamesWhatTheReferenceStepRefusesAndNothingElse) {
  struct Case {
    float stepSize;
    float rightVelocity;
    float leftAngle;
    float coupling;
    const char* quantity;  // "" when the step stays in range
  } cases[] = {
      {0.02f, 3, 0, 0.2f, ""},
      {1e37f, 10, 0, 0.2f, "right_angle"},
      {5, 0, 3e38f, 0.2f, "right_angle"},
      {0.001f, 0, 3e38f, 5, "the slope of right_velocity"},
      {0.5f, 3e38f, 6e37f, 5, "right_velocity"},
      {5, 1e38f, 0, 0.2f, "left_angle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quantity);
    PendulumParams params;
    SimState state;
    setDefaults(params, state);
    params.stepSize = c.stepSize;
    params.coupling = c.coupling;
    // The half and the sixth of the step are fields of their own, so they have to follow the step
    // size set above; otherwise the step would mix two sizes.
    params.halfStep = storeSingle(static_cast<long double>(c.stepSize) / 2);
    params.sixthStep = storeSingle(static_cast<long double>(c.stepSize) / 6);
    state.rightVelocity = c.rightVelocity;
    state.leftAngle = c.leftAngle;
    // The replay overflows exactly where the reference step raises its error 6.
    SimState stepped = state;
    // The step works on a copy because the replay below needs the state from before it.
    const int code = pendula::testing::errorOf([&] { rk4Step(params, stepped); });
    EXPECT_EQ(code, std::string(c.quantity).empty() ? 0 : 6);
    EXPECT_EQ(overflowingQuantity(params, state), c.quantity);
  }
}

TEST(ProgressText, ShowsDoneTotalRateAndTimeLeft) {
  // With no steps and no time there is no rate to compute, so both the rate and the time left are
  // omitted.
  EXPECT_EQ(progressText("collect", 0, 100, 0), "collect: 0 / 100 steps");
  // 2,000,000 steps in 1 s leave 8,000,000, which take 4 s.
  EXPECT_EQ(progressText("collect", 2'000'000, 10'000'000, 1.0),
            "collect: 2000000 / 10000000 steps, 2.00 M/s, 0:04 left");
  // 500,000 steps in 2 s are 250,000 a second; the remaining 1,999,500,000 take 7998 s, or
  // 2:13:18.
  EXPECT_EQ(progressText("verify", 500'000, 2'000'000'000, 2.0),
            "verify: 500000 / 2000000000 steps, 250.00 k/s, 2:13:18 left");
}

// A clock the test moves by hand.
ProgressLine::Clock::time_point fakeNow;
ProgressLine::Clock::time_point readFakeNow() { return fakeNow; }

std::string contentsOf(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  // The character is kept as an int so that a byte of 255 stays distinct from EOF.
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(ProgressLine, StaysQuietForHalfASecondThenDrawsAndClearsItsLine) {
  using std::chrono::milliseconds;
  struct Case {
    bool enabled;
    int lastMilliseconds;
    // A carriage return goes back to the start of the line and \x1b[K erases to its end; the last
    // pair clears the drawn text. A line that was never drawn writes no clearing either.
    const char* written;
  } cases[] = {
      {true, 400, ""},
      {true, 1000, "\rcollect: 1000 / 4000 steps, 1.00 k/s, 0:03 left\x1b[K\r\x1b[K"},
      {false, 1000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastMilliseconds);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // The clock outlives each case, so it is set back before the next line is built.
    fakeNow = ProgressLine::Clock::time_point{};
    {
      // The inner block destroys the line before the file is read, so anything written at its end
      // is included.
      ProgressLine line("collect", 4000, c.enabled, out, readFakeNow);
      fakeNow += milliseconds(c.lastMilliseconds);
      line.stepsDone(1000);
    }
    EXPECT_EQ(contentsOf(out), c.written);
    std::fclose(out);
  }
}

}  // namespace
}  // namespace pendula::lab

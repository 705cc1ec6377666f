// Tests of the run-time error dispatch: handler slots, the three ends of a handler,
// the ways an error becomes unrecoverable, and the report line.
#include <gtest/gtest.h>

#include <vector>

#include "services/runtime/errors.h"

namespace pendula {
namespace {

struct Report {
  int code;
  ModuleId module;
  unsigned line;
};

// An error system whose reporter records every unrecoverable report.
class ErrorSystemTest : public ::testing::Test {
 protected:
  ErrorSystemTest() {
    errors.setReporter([this](int code, ModuleId module, unsigned line) {
      reports.push_back({code, module, line});
    });
  }

  // Runs `action`, which must end the program; returns the code it reported.
  template <class Action>
  int unrecoverableCode(Action&& action) {
    const std::size_t before = reports.size();
    EXPECT_THROW(action(), ProgramEnd);
    if (reports.size() != before + 1) {
      ADD_FAILURE() << "expected one report, got " << reports.size() - before;
      return -1;
    }
    return reports.back().code;
  }

  ErrorSystem errors;
  std::vector<Report> reports;
};

TEST_F(ErrorSystemTest, RetryRunsTheStatementAgain) {
  int runs = 0;
  int seenCode = 0;
  errors.trapErrors(ModuleId::Swing2, [&] {
    seenCode = errors.errorCode();
    EXPECT_TRUE(errors.handlerRunning());
    errors.retry();
  });
  const auto result = errors.guard(ModuleId::Swing2, [&] {
    if (++runs < 3) raiseError(6);
  });
  EXPECT_EQ(result.outcome, ErrorSystem::Outcome::Completed);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(seenCode, 6);
  EXPECT_EQ(errors.errorCode(), 0);
  EXPECT_FALSE(errors.handlerRunning());
  EXPECT_TRUE(reports.empty());
}

TEST_F(ErrorSystemTest, ContinueNextGoesOnAfterTheStatement) {
  int runs = 0;
  bool afterRaise = false;
  errors.trapErrors(ModuleId::Demtools, [&] { errors.continueNext(); });
  const auto result = errors.guard(ModuleId::Demtools, [&] {
    ++runs;
    raiseError(53);
    afterRaise = true;
  });
  EXPECT_EQ(result.outcome, ErrorSystem::Outcome::ContinuedNext);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(afterRaise);
  EXPECT_EQ(errors.errorCode(), 0);
  EXPECT_FALSE(errors.handlerRunning());
}

TEST_F(ErrorSystemTest, ContinueAtReturnsItsPoint) {
  errors.trapErrors(ModuleId::Swing2, [&] {
    if (errors.errorCode() == 11) errors.continueAt(42);
    errors.continueNext();
  });
  const auto result = errors.guard(ModuleId::Swing2, [] { raiseError(11); });
  EXPECT_EQ(result.outcome, ErrorSystem::Outcome::ContinuedAt);
  EXPECT_EQ(result.point, 42);
  EXPECT_FALSE(errors.handlerRunning());
}

TEST_F(ErrorSystemTest, StatementWithoutErrorNeverCallsTheHandler) {
  bool called = false;
  errors.trapErrors(ModuleId::Swing2, [&] { called = true; });
  const auto result = errors.guard(ModuleId::Swing2, [] {});
  EXPECT_EQ(result.outcome, ErrorSystem::Outcome::Completed);
  EXPECT_FALSE(called);
}

TEST_F(ErrorSystemTest, HandlerServesAgainAfterItEnds) {
  int handled = 0;
  errors.trapErrors(ModuleId::Swing2, [&] {
    ++handled;
    errors.continueNext();
  });
  errors.guard(ModuleId::Swing2, [] { raiseError(6); });
  errors.guard(ModuleId::Swing2, [] { raiseError(13); });
  EXPECT_EQ(handled, 2);
  EXPECT_TRUE(reports.empty());
}

TEST_F(ErrorSystemTest, ErrorWithoutHandlerIsUnrecoverable) {
  EXPECT_EQ(unrecoverableCode([&] { errors.guard(ModuleId::Swing2, [] { raiseError(62); }); }), 62);
  EXPECT_EQ(reports.back().module, ModuleId::Swing2);
}

TEST_F(ErrorSystemTest, EachModuleHasItsOwnSlot) {
  bool mainHandlerCalled = false;
  errors.trapErrors(ModuleId::Swing2, [&] {
    mainHandlerCalled = true;
    errors.continueNext();
  });
  EXPECT_EQ(unrecoverableCode([&] { errors.guard(ModuleId::Demtools, [] { raiseError(64); }); }),
            64);
  EXPECT_EQ(reports.back().module, ModuleId::Demtools);
  EXPECT_FALSE(mainHandlerCalled);
}

TEST_F(ErrorSystemTest, ErrorInsideTheHandlerReportsItsOwnCode) {
  int handled = 0;
  errors.trapErrors(ModuleId::Swing2, [&] {
    ++handled;
    raiseError(11);
  });
  EXPECT_EQ(unrecoverableCode([&] { errors.guard(ModuleId::Swing2, [] { raiseError(6); }); }), 11);
  EXPECT_EQ(handled, 1);  // the second error was not handled again
}

TEST_F(ErrorSystemTest, GuardedErrorInsideTheHandlerIsNotHandledAgain) {
  int handled = 0;
  errors.trapErrors(ModuleId::Demtools, [&] { errors.continueNext(); });
  errors.trapErrors(ModuleId::Swing2, [&] {
    ++handled;
    // A support routine called from the main module's handler fails.
    errors.guard(ModuleId::Demtools, [] { raiseError(57); });
    errors.continueNext();
  });
  EXPECT_EQ(unrecoverableCode([&] { errors.guard(ModuleId::Swing2, [] { raiseError(6); }); }), 57);
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(reports.back().module, ModuleId::Demtools);  // where the second error arose
}

TEST_F(ErrorSystemTest, HandlerEmptyingItsSlotReportsTheCurrentCode) {
  bool afterEmptying = false;
  errors.trapErrors(ModuleId::Swing2, [&] {
    errors.trapErrors(ModuleId::Swing2, nullptr);
    afterEmptying = true;
    errors.continueNext();
  });
  EXPECT_EQ(unrecoverableCode([&] { errors.guard(ModuleId::Swing2, [] { raiseError(6); }); }), 6);
  EXPECT_FALSE(afterEmptying);
}

TEST_F(ErrorSystemTest, HandlerMayEmptyTheOtherModulesSlot) {
  errors.trapErrors(ModuleId::Demtools, [&] { errors.continueNext(); });
  errors.trapErrors(ModuleId::Swing2, [&] {
    errors.trapErrors(ModuleId::Demtools, nullptr);
    errors.continueNext();
  });
  const auto result = errors.guard(ModuleId::Swing2, [] { raiseError(6); });
  EXPECT_EQ(result.outcome, ErrorSystem::Outcome::ContinuedNext);
  EXPECT_TRUE(reports.empty());
  // The emptied slot no longer takes errors.
  EXPECT_EQ(unrecoverableCode([&] { errors.guard(ModuleId::Demtools, [] { raiseError(53); }); }),
            53);
}

TEST_F(ErrorSystemTest, HandlerEndingWithoutResumeReportsNineteen) {
  errors.trapErrors(ModuleId::Demtools, [] {});
  EXPECT_EQ(unrecoverableCode([&] { errors.guard(ModuleId::Demtools, [] { raiseError(52); }); }),
            19);
  EXPECT_EQ(reports.back().module, ModuleId::Demtools);
}

TEST_F(ErrorSystemTest, HandlerEndsWithoutHandlerRaiseTwenty) {
  for (auto end : {+[](ErrorSystem& e) { e.retry(); }, +[](ErrorSystem& e) { e.continueNext(); },
                   +[](ErrorSystem& e) { e.continueAt(1); }}) {
    try {
      end(errors);
      ADD_FAILURE() << "no error raised";
    } catch (const RunError& error) {
      EXPECT_EQ(error.code, 20);
    }
  }
  // Raised in a guarded statement, 20 reaches the module's handler like any error.
  int seenCode = 0;
  errors.trapErrors(ModuleId::Swing2, [&] {
    seenCode = errors.errorCode();
    errors.continueNext();
  });
  errors.guard(ModuleId::Swing2, [&] { errors.retry(); });
  EXPECT_EQ(seenCode, 20);
}

TEST_F(ErrorSystemTest, UnrecoverableCallsTheReporterThenEnds) {
  EXPECT_THROW(errors.unrecoverable(7, ModuleId::Demtools, 0x1234), ProgramEnd);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, 7);
  EXPECT_EQ(reports[0].module, ModuleId::Demtools);
  EXPECT_EQ(reports[0].line, 0x1234u);
}

TEST_F(ErrorSystemTest, ResetEmptiesTheSlots) {
  errors.trapErrors(ModuleId::Swing2, [&] { errors.continueNext(); });
  errors.reset();
  EXPECT_EQ(errors.errorCode(), 0);
  EXPECT_FALSE(errors.handlerRunning());
  EXPECT_EQ(unrecoverableCode([&] { errors.guard(ModuleId::Swing2, [] { raiseError(6); }); }), 6);
}

TEST(RaiseErrorTest, CodesOutsideOneTo255BecomeFive) {
  const struct {
    int raised;
    int expected;
  } cases[] = {{0, 5}, {300, 5}, {256, 5}, {-1, 5}, {1, 1}, {6, 6}, {255, 255}};
  for (const auto& c : cases) {
    try {
      raiseError(c.raised);
    } catch (const RunError& error) {
      EXPECT_EQ(error.code, c.expected) << c.raised;
    }
  }
}

TEST(RaiseErrorTest, RecordsTheSourceLine) {
  unsigned expectedLine = 0;
  try {
    expectedLine = __LINE__ + 1;
    raiseError(13);
  } catch (const RunError& error) {
    EXPECT_EQ(error.line, expectedLine);
  }
}

TEST(ReportLineTest, NamesTextModuleAndAddress) {
  const struct {
    int code;
    ModuleId module;
    unsigned line;
    const char* expected;
  } cases[] = {
      {6, ModuleId::Swing2, 0xA3, "Overflow in module SWING2   at address 0001:00A3"},
      {62, ModuleId::Demtools, 0x1F0,
       "Input past end of file in module DEMTOOLS at address 0002:01F0"},
      {39, ModuleId::Swing2, 0xBEEF, "CASE ELSE expected in module SWING2   at address 0001:BEEF"},
      {76, ModuleId::Demtools, 0, "Path not found in module DEMTOOLS at address 0002:0000"},
      {1, ModuleId::Swing2, 1, "Unprintable error in module SWING2   at address 0001:0001"},
      {255, ModuleId::Swing2, 1, "Unprintable error in module SWING2   at address 0001:0001"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unrecoverableReportLine(c.code, c.module, c.line), c.expected);
  }
}

TEST(ErrorTextTest, KnownCodesHaveTheirTexts) {
  EXPECT_EQ(errorText(5), "Illegal function call");
  EXPECT_EQ(errorText(11), "Division by zero");
  EXPECT_EQ(errorText(19), "No RESUME");
  EXPECT_EQ(errorText(20), "RESUME without error");
  EXPECT_EQ(errorText(75), "Path/File access error");
  EXPECT_EQ(errorText(8), "Unprintable error");
  EXPECT_EQ(errorText(0), "Unprintable error");
}

}  // namespace
}  // namespace pendula

// The input fields and the key wait against a scripted keyboard: accepted characters,
// length limits, Backspace, the end rules with and without typed text, Ctrl-C.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "services/machine.h"
#include "support/demtools.h"
#include "support/scripted_keys.h"
#include "test_support.h"

namespace pendula {
namespace {

using testing::dumpRow;
using testing::SnapFrontend;
using testing::testFonts;

const std::string kFill = "\xE2\x96\x91";  // code 176 in the UTF-8 text dump

std::string fills(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += kFill;
  return text;
}

class InputFieldTest : public ::testing::Test {
 protected:
  // Prints `prompt` at row 1 and queues the keys of `script`.
  void start(const std::string& prompt, const std::string& script) {
    machine.screen.printItem(prompt);
    frontend.type(script);
  }
  std::string row(int number) const { return dumpRow(machine.screen.textDump(), number); }
  std::string snapRow(std::size_t snap, int number) const {
    return dumpRow(frontend.snaps.at(snap).dump, number);
  }

  SnapFrontend frontend;
  Machine machine{testFonts(), frontend};
  ScreenSetup setup;
  Demtools demtools{machine, setup};
};

// One entry into a numeric field: the keys, the value returned, the row it leaves and
// the column the cursor stands in afterwards.
template <class Value>
struct FieldCase {
  const char* name;
  const char* prompt;
  Value defaultValue;
  const char* keys;
  Value expected;
  const char* shown;
  int cursorColumn;
  friend void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.name; }
};

using IntegerCase = FieldCase<std::int16_t>;

class InputIntegerTest : public InputFieldTest,
                         public ::testing::WithParamInterface<IntegerCase> {};

TEST_P(InputIntegerTest, ReturnsValueAndClearsTheRestOfTheField) {
  const IntegerCase& c = GetParam();
  start(c.prompt, c.keys);
  EXPECT_EQ(demtools.inputInteger(c.defaultValue), c.expected);
  EXPECT_EQ(row(1), c.shown);
  EXPECT_EQ(machine.screen.cursorRow(), 1);
  EXPECT_EQ(machine.screen.cursorColumn(), c.cursorColumn);
  EXPECT_EQ(frontend.pendingKeys(), 0u);
}

// The field of "Count = " starts in column 9 and is 6 cells wide.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputIntegerTest,
    ::testing::Values(
        IntegerCase{"UpperLimit", "Count = ", 1000, "32767{Enter}", 32767, "Count = 32767", 15},
        IntegerCase{"LowerLimit", "Count = ", 1000, "-32767{Enter}", -32767, "Count = -32767", 15},
        IntegerCase{"AboveLimitStartsOver", "Count = ", 1000, "32768{Enter}12{Enter}", 12,
                    "Count = 12", 15},
        IntegerCase{"BelowLimitStartsOver", "Count = ", 1000, "-32768{Enter}{Enter}", 1000,
                    "Count = 1000", 16},
        IntegerCase{"LoneMinusIsZero", "Count = ", 1000, "-{Enter}", 0, "Count = -", 15},
        IntegerCase{"MinusOnlyFirst", "Count = ", 1000, "5-3{Enter}", 53, "Count = 53", 15},
        IntegerCase{"SixDigitsAtMost", "Count = ", 1000, "0123456{Enter}", 12345, "Count = 012345",
                    15},
        IntegerCase{"MinusCountsAsACharacter", "Count = ", 1000, "-123456{Enter}", -12345,
                    "Count = -12345", 15},
        IntegerCase{"NoPlusBlankPointOrKeyCode", "Count = ", 1000, "+ .{F1}7{Enter}", 7,
                    "Count = 7", 15},
        // The default's sign place falls on the prompt's last column; 7 - 5 blanks follow.
        IntegerCase{"DefaultFromFieldStart", "Count = ", 1000, "{Enter}", 1000, "Count = 1000", 16},
        IntegerCase{"NegativeDefaultOverwritesPrompt", "Count:", -5, "{Enter}", -5, "Count-5", 14}),
    [](const auto& info) { return std::string(info.param.name); });

// 123456 fits the field but not the range: the field starts over, no message.
TEST_F(InputFieldTest, RefusedIntegerStartsOverOnTheSameCells) {
  start("Count = ", "123456{snap}{Enter}{snap}42{Enter}");
  EXPECT_EQ(demtools.inputInteger(1000), 42);
  ASSERT_EQ(frontend.snaps.size(), 2u);
  EXPECT_EQ(snapRow(0, 1), "Count = 123456");
  EXPECT_EQ(snapRow(1, 1), "Count = " + fills(6));
  EXPECT_EQ(frontend.snaps[1].column, 9);
  EXPECT_EQ(snapRow(1, 2), "");
}

TEST_F(InputFieldTest, FieldIsShadedWithTheCursorOnItsStart) {
  start("Count = ", "{snap}{Enter}");
  demtools.inputInteger(8000);
  ASSERT_EQ(frontend.snaps.size(), 1u);
  EXPECT_EQ(snapRow(0, 1), "Count = " + fills(6));
  EXPECT_EQ(frontend.snaps[0].column, 9);
  EXPECT_EQ(machine.screen.cell(1, 9), '8');
}

TEST_F(InputFieldTest, BackspaceLeavesAFillCellUnderTheCursor) {
  start("Count = ", "12{BS}{snap}3{Enter}");
  EXPECT_EQ(demtools.inputInteger(1000), 13);
  ASSERT_EQ(frontend.snaps.size(), 1u);
  EXPECT_EQ(snapRow(0, 1), "Count = 1" + fills(5));
  EXPECT_EQ(frontend.snaps[0].column, 10);
  EXPECT_EQ(machine.screen.cell(1, 10), '3');
}

TEST_F(InputFieldTest, BackspaceInAnEmptyFieldLeavesThePrompt) {
  start("Count = ", "{BS}{BS}5{Enter}");
  EXPECT_EQ(demtools.inputInteger(1000), 5);
  EXPECT_EQ(row(1), "Count = 5");
}

using SingleCase = FieldCase<float>;

class InputSingleTest : public InputFieldTest, public ::testing::WithParamInterface<SingleCase> {};

TEST_P(InputSingleTest, ReturnsValueAndClearsTheRestOfTheField) {
  const SingleCase& c = GetParam();
  start(c.prompt, c.keys);
  EXPECT_EQ(demtools.inputSingle(c.defaultValue), c.expected);
  EXPECT_EQ(row(1), c.shown);
  EXPECT_EQ(machine.screen.cursorColumn(), c.cursorColumn);
  EXPECT_EQ(frontend.pendingKeys(), 0u);
}

// The field of "Value = " starts in column 9 and is 8 cells wide.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputSingleTest,
    ::testing::Values(
        SingleCase{"PointRefusedAfterSevenDigits", "Value = ", 1, "1234567.{Enter}", 1234567.0f,
                   "Value = 1234567", 17},
        SingleCase{"EighthDigitAccepted", "Value = ", 1, "1234567.8{Enter}", 12345678.0f,
                   "Value = 12345678", 17},
        SingleCase{"NinthDigitRefused", "Value = ", 1, "123456789{Enter}", 12345678.0f,
                   "Value = 12345678", 17},
        SingleCase{"PointAfterSixDigits", "Value = ", 1, "123456.7{Enter}", 123456.7f,
                   "Value = 123456.7", 17},
        SingleCase{"SecondPointRefused", "Value = ", 1, "1.2.3{Enter}", 1.23f, "Value = 1.23", 17},
        SingleCase{"PointAgainAfterErasingIt", "Value = ", 1, "1.{BS}.5{Enter}", 1.5f,
                   "Value = 1.5", 17},
        SingleCase{"MinusPoint", "Value = ", 1, "-.5{Enter}", -0.5f, "Value = -.5", 17},
        SingleCase{"LonePointIsZero", "Value = ", 1, ".{Enter}", 0.0f, "Value = .", 17},
        SingleCase{"NoPlusBlankOrExponent", "Value = ", 1, "+1 e3{Enter}", 13.0f, "Value = 13", 17},
        SingleCase{"MinusOnlyFirst", "Value = ", 1, "4-{Enter}", 4.0f, "Value = 4", 17},
        // The printed form " .02 " from column 8, then 9 blanks.
        SingleCase{"DefaultFromFieldStart", "Value = ", 0.02f, "{Enter}", 0.02f, "Value = .02", 22},
        SingleCase{"NegativeDefaultOverwritesPrompt", "Value:", -1.5f, "{Enter}", -1.5f,
                   "Value-1.5", 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputFieldTest, SingleDefaultBlanksTheWholeField) {
  start("Value = ", "{Enter}");
  EXPECT_EQ(demtools.inputSingle(0.02f), 0.02f);
  for (int column = 12; column <= 22; ++column) {
    EXPECT_EQ(machine.screen.cell(1, column), ' ') << "column " << column;
  }
}

struct DigitCase {
  const char* name;
  std::int16_t defaultValue;
  const char* keys;
  std::int16_t expected;
  const char* shown;
  friend void PrintTo(const DigitCase& c, std::ostream* out) { *out << c.name; }
};

class InputDigitTest : public InputFieldTest, public ::testing::WithParamInterface<DigitCase> {};

TEST_P(InputDigitTest, ReturnsTheDigit) {
  const DigitCase& c = GetParam();
  start("Digit:", c.keys);
  EXPECT_EQ(demtools.inputDigit(c.defaultValue), c.expected);
  EXPECT_EQ(row(1), c.shown);
  EXPECT_EQ(frontend.pendingKeys(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputDigitTest,
    ::testing::Values(DigitCase{"SecondDigitRefused", 3, "45{Enter}", 4, "Digit:4"},
                      DigitCase{"TypedZero", 3, "0{Enter}", 0, "Digit:0"},
                      // The default's sign place overwrites the prompt's last column.
                      DigitCase{"DefaultZero", 0, "{Enter}", 0, "Digit 0"},
                      DigitCase{"Default", 3, "{Enter}", 3, "Digit 3"},
                      DigitCase{"OnlyDigits", 3, "{F1}-.a8{Enter}", 8, "Digit:8"},
                      DigitCase{"BackspaceThenDigit", 3, "4{BS}6{Enter}", 6, "Digit:6"}),
    [](const auto& info) { return std::string(info.param.name); });

struct YesNoCase {
  const char* name;
  const char* defaultAnswer;
  const char* keys;
  const char* expected;
  friend void PrintTo(const YesNoCase& c, std::ostream* out) { *out << c.name; }
};

class InputYesNoTest : public InputFieldTest, public ::testing::WithParamInterface<YesNoCase> {};

TEST_P(InputYesNoTest, ReturnsCapitalAnswerAndEndsTheLine) {
  const YesNoCase& c = GetParam();
  start("Go on (Y or N) ? ", c.keys);
  EXPECT_EQ(demtools.inputYesNo(c.defaultAnswer), c.expected);
  EXPECT_EQ(row(1), std::string("Go on (Y or N) ? ") + c.expected);
  EXPECT_EQ(machine.screen.cursorRow(), 2);
  EXPECT_EQ(machine.screen.cursorColumn(), 1);
  EXPECT_EQ(frontend.pendingKeys(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputYesNoTest,
    ::testing::Values(YesNoCase{"LowerY", "N", "y{Enter}", "Y"},
                      YesNoCase{"SecondLetterRefused", "Y", "yn{Enter}", "Y"},
                      YesNoCase{"BackspaceThenN", "Y", "y{BS}n{Enter}", "N"},
                      YesNoCase{"DefaultPrintedInTheField", "N", "{Enter}", "N"},
                      YesNoCase{"OtherKeysRefused", "Y", "x1 {F1}{Enter}", "Y"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputFieldCtrlCTest, EndsTheProgramAtOnceInEveryField) {
  const std::vector<std::pair<const char*, std::function<void(Demtools&)>>> fields{
      {"inputDigit", [](Demtools& d) { d.inputDigit(1); }},
      {"inputInteger", [](Demtools& d) { d.inputInteger(1); }},
      {"inputSingle", [](Demtools& d) { d.inputSingle(1); }},
      {"inputYesNo", [](Demtools& d) { d.inputYesNo("Y"); }},
  };
  for (const auto& [name, field] : fields) {
    SnapFrontend frontend("1{Ctrl-C}{Enter}");
    Machine machine(testFonts(), frontend);
    ScreenSetup setup;
    Demtools demtools(machine, setup);
    machine.screen.printItem("? ");
    EXPECT_THROW(field(demtools), ProgramEnd) << name;
    EXPECT_EQ(frontend.pendingKeys(), 1u) << name;
  }
}

TEST_F(InputFieldTest, WaitForKeyKeepsTheFirstKeyWhole) {
  frontend.type("{none}{none}{F1}x");
  std::string lastKey = "old";
  demtools.waitForKey(lastKey);
  EXPECT_EQ(lastKey, std::string("\0;", 2));
  EXPECT_EQ(frontend.pendingKeys(), 1u);
  EXPECT_EQ(machine.screen.textDump(), std::string(25, '\n'));
}

}  // namespace
}  // namespace pendula

// Tests of the printed number forms, the text-to-number conversion and the checked
// stores and division.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "services/runtime/errors.h"
#include "services/runtime/number_forms.h"

namespace pendula {
namespace {

// The run-time error code that `action` raises, or 0 when it raises none.
template <class Action>
int raisedCode(Action&& action) {
  try {
    action();
  } catch (const RunError& error) {
    return error.code;
  }
  return 0;
}

struct PrintedCase {
  const char* name;
  double value;
  NumberKind kind;
  const char* printed;
};

void PrintTo(const PrintedCase& c, std::ostream* os) { *os << c.name; }

class PrintedFormTest : public ::testing::TestWithParam<PrintedCase> {};

TEST_P(PrintedFormTest, MatchesItsForm) {
  const PrintedCase& c = GetParam();
  EXPECT_EQ(printedForm(c.value, c.kind), c.printed);
}

constexpr auto S = NumberKind::Single;
constexpr auto D = NumberKind::Double;
constexpr auto I16 = NumberKind::Integer16;
constexpr auto I32 = NumberKind::Integer32;

// The reference table of printed forms.
INSTANTIATE_TEST_SUITE_P(
    ReferenceTable, PrintedFormTest,
    ::testing::Values(PrintedCase{"zero", 0.0f, S, " 0 "},
                      PrintedCase{"negative_zero", -0.0f, S, " 0 "},
                      PrintedCase{"two_hundredths", 0.02f, S, " .02 "},
                      PrintedCase{"minus_one_and_a_half", -1.5f, S, "-1.5 "},
                      PrintedCase{"aspect_factor", 2.7f, S, " 2.7 "},
                      PrintedCase{"seven_digits", 1234567.0f, S, " 1234567 "},
                      PrintedCase{"eight_digits", 12345678.0f, S, " 1.234568E+07 "},
                      PrintedCase{"ten_million", 10000000.0f, S, " 1E+07 "},
                      PrintedCase{"small_plain", 3.2E-05f, S, " .000032 "},
                      PrintedCase{"small_scientific", 1.234E-05f, S, " 1.234E-05 "},
                      PrintedCase{"tiny", 1.5E-08f, S, " 1.5E-08 "},
                      PrintedCase{"one_third", 1.0f / 3.0f, S, " .3333333 "},
                      PrintedCase{"two_thirds", 2.0f / 3.0f, S, " .6666667 "},
                      PrintedCase{"double_rounding_up_to_two", 1.9999999f, S, " 2 "},
                      PrintedCase{"double_rounding_to_three_tenths", 0.29999999f, S, " .3 "},
                      PrintedCase{"seven_nines_stay", 0.099999997f, S, " 9.999999E-02 "},
                      PrintedCase{"one_tenth", 0.1f, S, " .1 "},
                      PrintedCase{"five_before_point", 12345.678f, S, " 12345.68 "},
                      PrintedCase{"negative_integer", -5, I16, "-5 "},
                      PrintedCase{"largest_integer16", 32767, I16, " 32767 "},
                      PrintedCase{"integer32", 8000, I32, " 8000 "},
                      PrintedCase{"double_two_hundredths", 0.02, D, " .02 "},
                      PrintedCase{"double_one_third", 1.0 / 3.0, D, " .3333333333333333 "},
                      PrintedCase{"double_large", 1E+20, D, " 1D+20 "}),
    [](const auto& info) { return std::string(info.param.name); });

// Boundaries of the notation rule, carries and the extremes of each kind.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, PrintedFormTest,
    ::testing::Values(
        // 1E-7 is the last single shown plainly; its last digit lies 7 places after the point.
        PrintedCase{"last_plain_small", 1E-07f, S, " .0000001 "},
        PrintedCase{"last_digit_too_far_right", 1.2E-07f, S, " 1.2E-07 "},
        PrintedCase{"scientific_without_point", 2E-08f, S, " 2E-08 "},
        PrintedCase{"huge_single", 3.4028235E+38f, S, " 3.402823E+38 "},
        PrintedCase{"smallest_single", std::numeric_limits<float>::denorm_min(), S,
                    " 1.401298E-45 "},
        // A carry out of the first digit adds a place and changes the notation.
        PrintedCase{"carry_out_of_first_digit", 9999999.5, S, " 1E+07 "},
        PrintedCase{"carry_keeps_plain", 999999.96, S, " 1000000 "},
        PrintedCase{"negative_scientific", -4.5E+09f, S, "-4.5E+09 "},
        // The 7-digit cut works on the 16-digit result: its 8th digit decides, not the
        // 8th digit of the exact value.
        PrintedCase{"sixteen_digits_make_eighth_five", 1.2345674999999998, S, " 1.234568 "},
        PrintedCase{"seventeenth_five_makes_eighth_five", 1.2345674999999996, S, " 1.234568 "},
        PrintedCase{"eighth_digit_stays_four", 1.2345674999999994, S, " 1.234567 "},
        PrintedCase{"smallest_integer16", -32768, I16, "-32768 "},
        PrintedCase{"largest_integer32", 2147483647, I32, " 2147483647 "},
        PrintedCase{"smallest_integer32", -2147483648.0, I32, "-2147483648 "},
        // A 17th digit of exactly 5 raises the 16th (no ties to even).
        PrintedCase{"seventeenth_digit_five", 1234567890123456.5, D, " 1234567890123457 "},
        PrintedCase{"seventeenth_digit_below_five", 0.1, D, " .1 "},
        PrintedCase{"double_all_nines", 0.99999999999999989, D, " .9999999999999999 "},
        PrintedCase{"double_three_digit_exponent", 1E+100, D, " 1D+100 "},
        PrintedCase{"largest_double", std::numeric_limits<double>::max(), D,
                    " 1.797693134862316D+308 "},
        PrintedCase{"smallest_double", std::numeric_limits<double>::denorm_min(), D,
                    " 4.940656458412465D-324 "},
        PrintedCase{"double_negative_exponent", -2.5E-17, D, "-2.5D-17 "},
        PrintedCase{"double_sixteen_digits_plain", 1E+15, D, " 1000000000000000 "},
        PrintedCase{"double_beyond_sixteen_places", 1E+16, D, " 1D+16 "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlainFormTest, IsThePrintedFormWithoutItsLastBlank) {
  EXPECT_EQ(plainForm(3, NumberKind::Integer16), " 3");
  EXPECT_EQ(plainForm(3, NumberKind::Integer16).size(), 2u);
  EXPECT_EQ(plainForm(-0.5f, NumberKind::Single), "-.5");
  EXPECT_EQ(plainForm(12345678.0f, NumberKind::Single), " 1.234568E+07");
}

TEST(PrintedFormKindsTest, OverloadsPickTheirKind) {
  EXPECT_EQ(printedForm(0.1f), " .1 ");  // Single, not the double digits of 0.1f
  EXPECT_EQ(printedForm(std::int16_t{-7}), "-7 ");
  EXPECT_EQ(printedForm(std::int32_t{100000}), " 100000 ");
  EXPECT_EQ(printedForm(static_cast<double>(0.1f), NumberKind::Double), " .1000000014901161 ");
}

TEST(PrintedFormKindsTest, NonFiniteValueIsAnOverflow) {
  EXPECT_EQ(raisedCode([] { printedForm(std::numeric_limits<double>::infinity(), S); }), 6);
  EXPECT_EQ(raisedCode([] { printedForm(std::nan(""), D); }), 6);
}

// Every single from a sweep of magnitudes prints digits that read back within half a
// unit of the 7th digit, in at most 13 characters.
TEST(PrintedFormKindsTest, SweepReadsBackWithinSevenDigits) {
  for (float value = 1.0E-30f; value < 1.0E+30f; value *= 1.37f) {
    const std::string text = plainForm(value, S);
    const double back = textToNumber(text);
    const double unitOfSeventhDigit = std::pow(10.0, std::floor(std::log10(value)) + 1 - 7);
    EXPECT_NEAR(back, value, 0.5000001 * unitOfSeventhDigit) << text;
    EXPECT_LE(text.size(), 13u) << text;
  }
}

struct TextCase {
  const char* name;
  const char* text;
  double value;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextToNumberTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextToNumberTest, ReadsItsValue) {
  const TextCase& c = GetParam();
  double value = -999;
  EXPECT_EQ(raisedCode([&] { value = textToNumber(c.text); }), 0);
  EXPECT_EQ(value, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Decimal, TextToNumberTest,
    ::testing::Values(
        TextCase{"simple", "12.5", 12.5}, TextCase{"negative_fraction", "-.5", -0.5},
        TextCase{"exponent_e", "1e3", 1000}, TextCase{"exponent_d", "1D3", 1000},
        TextCase{"exponent_signs", "25E-1", 2.5}, TextCase{"exponent_plus", "+2d+2", 200},
        TextCase{"second_point_ends", "1.2.3", 1.2}, TextCase{"comma_ends", "3,5", 3},
        TextCase{"letter_ends", "7x9", 7}, TextCase{"empty", "", 0}, TextCase{"lone_minus", "-", 0},
        TextCase{"lone_point", ".", 0}, TextCase{"minus_point", "-.", 0},
        TextCase{"no_digit", "abc", 0}, TextCase{"leading_blanks_tabs_lf", " \t\n 42", 42},
        TextCase{"leading_carriage_return_ends", "\r42", 0}, TextCase{"blanks_inside", "1 2", 12},
        TextCase{"all_space_inside", "- 1\t2 .\r5\n e 1", -125},
        TextCase{"exponent_without_digits", "4E", 4},
        TextCase{"exponent_sign_without_digits", "4E-x", 4},
        TextCase{"leading_zeros_do_not_count", "0000000000000000000001.5", 1.5},
        TextCase{"later_digits_move_the_point", "123456789012345678999", 123456789012345678000.0},
        // 18 digits give the midpoint between 2^59 and the next double; the dropped ".1"
        // would have tipped it upwards.
        TextCase{"only_eighteen_digits_count", "576460752303423552.1", 576460752303423488.0},
        TextCase{"zeros_after_point_not_significant", ".000000000000000000001234", 1.234e-21},
        TextCase{"correctly_rounded", "0.1", 0.1},
        TextCase{"largest_double", "1.7976931348623157D308", std::numeric_limits<double>::max()},
        TextCase{"underflow_is_zero", "1e-400", 0},
        TextCase{"zero_with_huge_exponent", "0e99999", 0},
        TextCase{"huge_exponent_digits", "1e-99999999999999999999999", 0},
        TextCase{"single_mark", "2.5!", 2.5}, TextCase{"double_mark", "2.5#x", 2.5},
        TextCase{"integer_mark", "-32768%", -32768}, TextCase{"whole_with_point_mark", "3.0%", 3},
        TextCase{"long_mark", "70000&", 70000}, TextCase{"mark_ends_number", "5!6", 5}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Based, TextToNumberTest,
    ::testing::Values(TextCase{"hex", "&H1F", 31}, TextCase{"hex_lower", "&hff", 255},
                      TextCase{"octal", "&O17", 15}, TextCase{"bare_octal", "&17", 15},
                      TextCase{"octal_ends_at_8", "&78", 7}, TextCase{"hex_ends_at_g", "&H1G", 1},
                      TextCase{"no_digits", "&H", 0}, TextCase{"hex_with_blank", "&H 1 0", 16},
                      TextCase{"hex_integer_mark", "&H7FFF%", 32767},
                      TextCase{"hex_long_mark", "&HFFFFF&", 1048575},
                      TextCase{"hex_beyond_53_bits_rounds", "&H20000000000001",
                               9007199254740992.0}),
    [](const auto& info) { return std::string(info.param.name); });

struct TextErrorCase {
  const char* text;
  int code;
};

TEST(TextToNumberErrorTest, RaisesTypeMismatchAndOverflow) {
  const TextErrorCase cases[] = {
      {"1.5%", 13},    {"32768%", 13}, {"-32769%", 13}, {"1e10%", 13},
      {"&H8000%", 13}, {"1.5&", 13},   {"1e2&", 13},    {".&", 13},
      {"1e309", 6},    {"-2e308", 6},  {"1.8D308", 6},  {"999999999999999999999999999999e300", 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(raisedCode([&] { textToNumber(c.text); }), c.code) << c.text;
  }
  const std::string longHex = "&H" + std::string(300, 'F');
  EXPECT_EQ(raisedCode([&] { textToNumber(longHex); }), 6);
}

TEST(TextToNumberErrorTest, LongAndOddTextsAreRead) {
  const std::string nines(100000, '9');
  EXPECT_EQ(raisedCode([&] { textToNumber(nines); }), 6);
  EXPECT_EQ(textToNumber("." + nines), 1.0);  // .999... cut to 18 digits rounds to 1
  EXPECT_EQ(raisedCode([&] { textToNumber("1e" + nines); }), 6);
  EXPECT_EQ(textToNumber("1e-" + nines), 0.0);
  EXPECT_EQ(textToNumber("." + std::string(5000, '0') + "1e5000"), 0.1);
  EXPECT_EQ(textToNumber(std::string("1\0"
                                     "5",
                                     3)),
            1);  // a NUL ends the number
}

TEST(StoreTest, SingleRoundsToNearestEven) {
  EXPECT_EQ(storeSingle(0.1L), 0.1f);
  // 1 + 2^-24 lies halfway between 1 and the next float: the tie goes to the even 1.
  EXPECT_EQ(storeSingle(1.0L + 0x1p-24L), 1.0f);
  EXPECT_EQ(storeSingle(1.0L + 0x1p-24L + 0x1p-60L), 1.0f + 0x1p-23f);
  EXPECT_EQ(storeSingle(3.4028235677973366e38L), std::numeric_limits<float>::max());
  EXPECT_EQ(storeSingle(1e-50L), 0.0f);  // underflow raises nothing
}

TEST(StoreTest, SingleOverflowAndInvalidRaiseSix) {
  const long double cases[] = {1e39L, -1e39L, 0x1.ffffffp+127L,
                               std::numeric_limits<long double>::infinity(),
                               std::numeric_limits<long double>::quiet_NaN()};
  for (long double value : cases) {
    EXPECT_EQ(raisedCode([&] { storeSingle(value); }), 6) << static_cast<double>(value);
  }
  // Just below the halfway point to 2^128 still rounds down to the largest float.
  EXPECT_EQ(storeSingle(0x1.fffffefffffffffep+127L), std::numeric_limits<float>::max());
}

TEST(StoreTest, IntegersRoundToNearestEven) {
  const struct {
    long double value;
    int expected;
  } cases[] = {{2.5L, 2},    {3.5L, 4},  {-2.5L, -2},       {-3.5L, -4},        {2.4999L, 2},
               {2.5001L, 3}, {-0.5L, 0}, {32767.4L, 32767}, {-32768.5L, -32768}};
  for (const auto& c : cases) {
    EXPECT_EQ(storeInteger16(c.value), c.expected) << static_cast<double>(c.value);
    EXPECT_EQ(storeInteger32(c.value), c.expected) << static_cast<double>(c.value);
  }
  EXPECT_EQ(storeInteger32(2147483647.4L), 2147483647);
  EXPECT_EQ(storeInteger32(-2147483648.5L), -2147483648);
}

TEST(StoreTest, IntegersOutOfRangeRaiseSix) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  const long double infinity = std::numeric_limits<long double>::infinity();
  for (long double value : {40000.0L, 32767.5L, -32768.6L, -40000.0L, nan, infinity}) {
    EXPECT_EQ(raisedCode([&] { storeInteger16(value); }), 6) << static_cast<double>(value);
  }
  for (long double value : {2147483647.5L, -2147483648.6L, 1e19L, nan, -infinity}) {
    EXPECT_EQ(raisedCode([&] { storeInteger32(value); }), 6) << static_cast<double>(value);
  }
}

TEST(CheckedDivideTest, DividesAndRaisesOnZeroDivisor) {
  EXPECT_EQ(checkedDivide(1.0L, 4.0L), 0.25L);
  EXPECT_EQ(checkedDivide(1.0L, 3.0L), 1.0L / 3.0L);  // extended precision, not double
  EXPECT_EQ(raisedCode([] { checkedDivide(1.0L, 0.0L); }), 11);
  EXPECT_EQ(raisedCode([] { checkedDivide(-2.0L, -0.0L); }), 11);
  EXPECT_EQ(raisedCode([] { checkedDivide(0.0L, 0.0L); }), 6);
  EXPECT_EQ(raisedCode([] { checkedDivide(std::numeric_limits<long double>::max(), 0.5L); }), 6);
}

}  // namespace
}  // namespace pendula

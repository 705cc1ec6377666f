// The keys that open a point's animation: each value as the dialog's field takes it.
#include <gtest/gtest.h>

#include "platform/explore/explore_launch.h"
#include "services/runtime/number_forms.h"

namespace pendula {
namespace {

bool anyValue(float) { return true; }
bool positive(float value) { return value > 0; }

TEST(FieldText, TheShortestTextTheFieldTakesOrTheNearest) {
  struct Case {
    double value;
    bool (*accepts)(float);
    const char* text;
    bool exact;
  } cases[] = {
      {0, anyValue, "0", true},
      {3, anyValue, "3", true},
      {0.5, anyValue, ".5", true},
      {-0.5, anyValue, "-.5", true},
      {static_cast<float>(0.01), anyValue, ".01", true},
      {static_cast<float>(-2.75), anyValue, "-2.75", true},
      // Eight characters hold seven digits after the point, none beyond.
      {static_cast<float>(0.1234567), anyValue, ".1234567", true},
      {static_cast<float>(0.123456789), anyValue, ".1234568", false},
      {static_cast<float>(1.0 / 3.0), anyValue, ".3333333", false},
      // The field holds no exponent: a tiny step is the smallest positive it takes.
      {1e-9, positive, ".0000001", false},
      {1e-9, anyValue, "0", false},
      {12345678, anyValue, "12345678", true},
      {1e12, anyValue, "99999999", false},
      {-1e12, anyValue, "-9999999", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const FieldText field = fieldTextFor(c.value, c.accepts);
    EXPECT_EQ(field.text, c.text);
    EXPECT_EQ(field.exact, c.exact);
    // What the dialog stores from the text.
    EXPECT_EQ(static_cast<float>(textToNumber(field.text)) == static_cast<float>(c.value), c.exact);
  }
}

TEST(AnimationKeys, TheDialogsTenAnswersInItsOrder) {
  lab::SweepInputs inputs;
  using lab::SweepValue;
  inputs[SweepValue::RightAngle] = 1;
  inputs[SweepValue::RightVelocity] = 2;
  inputs[SweepValue::RightFriction] = 0.5;
  inputs[SweepValue::DriveAmplitude] = 3;
  inputs[SweepValue::DriveFrequency] = 4;
  inputs[SweepValue::LeftAngle] = 5;
  inputs[SweepValue::LeftVelocity] = 6;
  inputs[SweepValue::LeftFriction] = 0.25;
  inputs[SweepValue::Coupling] = 0.75;
  inputs[SweepValue::StepSize] = 1e-9;
  std::vector<std::string> inexact;
  EXPECT_EQ(animationKeys(inputs, true, &inexact),
            "N1{Enter}2{Enter}.5{Enter}3{Enter}4{Enter}5{Enter}6{Enter}.25{Enter}.75{Enter}"
            ".0000001{Enter}");
  EXPECT_EQ(inexact, std::vector<std::string>{"step-size"});
  inexact.clear();
  EXPECT_EQ(animationKeys(inputs, false, &inexact).substr(0, 15), "{Enter}{Enter}N");
}

}  // namespace
}  // namespace pendula

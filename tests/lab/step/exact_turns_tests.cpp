// An angle's exact remainder by whole turns: the double nearest it, for angles up to the
// largest double. The expected values are the angles reduced in 3000-bit arithmetic and
// rounded to a double once.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "lab/step/exact_turns.h"

namespace pendula::lab {
namespace {

TEST(ExactRemainder, GivesTheNearestDoubleOfTheAngleLessItsTurns) {
  struct Case {
    const char* what;
    double angle;
    double remainder;
  } cases[] = {
      {"within [-pi, pi]", -3.0, -3.0},
      {"the double nearest pi, below it", M_PI, M_PI},
      {"7", 7.0, 0x1.6f0255dde973ep-1},
      {"just past 2^34", 0x1.0000000020000p+34, 0x1.35e135caff0a7p+1},
      {"3e13", 3e13, -0x1.c224c775ada39p-1},
      {"1e18", 1e18, -0x1.73bfd97de2404p+0},
      {"1e21", 1e21, -0x1.75eea2b53da36p-1},
      {"-1e21", -1e21, 0x1.75eea2b53da36p-1},
      {"1e300", 1e300, -0x1.1789223108b81p+1},
      {"the largest double", DBL_MAX, 0x1.917d1d33c34e3p+1},
      // The double nearest an odd multiple of pi / 2: 1.4e-19 past pi / 2 once reduced.
      {"5.3e255", 0x1.6ac5b262ca1ffp+849, 0x1.921fb54442d18p+0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ExactRemainder(c.angle).nearestDouble(), c.remainder)
        << std::hexfloat << ExactRemainder(c.angle).nearestDouble();
  }
  EXPECT_TRUE(std::isnan(ExactRemainder(INFINITY).nearestDouble()));
  EXPECT_TRUE(std::isnan(ExactRemainder(NAN).nearestFloat()));
}

}  // namespace
}  // namespace pendula::lab

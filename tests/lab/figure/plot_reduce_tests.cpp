// Reducing long series per pixel column: every column keeps its extremes and its ends,
// no column keeps more than four samples, and a wrapped curve is cut at its jumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "lab/figure/plot_reduce.h"
#include "lab/figure/plot_svg_image.h"
#include "lab/measures/wrap_angle.h"

namespace pendula::lab {
namespace {

TEST(PlotReduce, EachColumnKeepsItsLowestHighestFirstAndLastSampleAndNoMore) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-1, 1);
  const int n = 100000, columns = 97;
  std::vector<float> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    x[i] = static_cast<float>(i);
    y[i] = std::sin(i * 1e-4f) + noise(random);
  }
  const std::vector<Polyline> pieces = reduceToColumns(x, y, 0, n - 1, columns, 0);
  ASSERT_EQ(pieces.size(), 1u);
  const Polyline& kept = pieces[0];
  EXPECT_LE(kept.x.size(), 4u * (columns + 1));
  EXPECT_TRUE(std::is_sorted(kept.x.begin(), kept.x.end()));
  EXPECT_EQ(kept.x.front(), 0);
  EXPECT_EQ(kept.x.back(), n - 1);
  // Per column: the same extremes as the whole data.
  for (int c = 0; c < columns; ++c) {
    const double from = (n - 1.0) * c / columns, to = (n - 1.0) * (c + 1) / columns;
    float lowest = 1e9f, highest = -1e9f, keptLowest = 1e9f, keptHighest = -1e9f;
    for (int i = 0; i < n; ++i) {
      if (x[i] >= from && x[i] < to) {
        lowest = std::min(lowest, y[i]);
        highest = std::max(highest, y[i]);
      }
    }
    for (std::size_t k = 0; k < kept.x.size(); ++k) {
      if (kept.x[k] >= from && kept.x[k] < to) {
        keptLowest = std::min<float>(keptLowest, kept.y[k]);
        keptHighest = std::max<float>(keptHighest, kept.y[k]);
      }
    }
    EXPECT_EQ(keptLowest, lowest) << c;
    EXPECT_EQ(keptHighest, highest) << c;
  }
}

TEST(PlotReduce, AWrappedCurveIsCutWhereItJumpsAndNowhereElse) {
  // An angle turning over and over, wrapped: a saw tooth with 20 jumps.
  std::vector<float> x, y;
  for (int i = 0; i < 20000; ++i) {
    x.push_back(i * 0.01f);
    y.push_back(wrapAngle(i * 0.0063f));
  }
  const std::vector<Polyline> pieces =
      reduceToColumns(x, y, 0, x.back(), 500, static_cast<float>(M_PI));
  EXPECT_EQ(pieces.size(), 21u);
  for (const Polyline& piece : pieces) {
    for (std::size_t k = 1; k < piece.y.size(); ++k) {
      EXPECT_LT(std::fabs(piece.y[k] - piece.y[k - 1]), M_PI);
    }
  }
}

TEST(PlotReduce, WrappedAnglesLieInTheHalfOpenIntervalAndKeepTheirPlace) {
  struct Case {
    float angle;
    double expected;
  };
  // The float nearest pi lies just above it, so it wraps to just above -pi.
  const Case cases[] = {{0, 0},
                        {3.1415925f, 3.1415925},
                        {3.1415927f, 3.1415927410125732 - 2 * M_PI},
                        {-3.1415927f, -3.1415927410125732 + 2 * M_PI},
                        {4, 4 - 2 * M_PI},
                        {-4, -4 + 2 * M_PI},
                        {100, 100 - 32 * M_PI},
                        {-1, -1},
                        {6.2831855f, 6.2831855 - 2 * M_PI}};
  for (const Case& c : cases) {
    const float w = wrapAngle(c.angle);
    EXPECT_GT(w, -M_PI) << c.angle;
    EXPECT_LE(w, static_cast<float>(M_PI)) << c.angle;
    EXPECT_NEAR(w, c.expected, 1e-5) << c.angle;
  }
}

TEST(PlotSvgImage, Base64MatchesTheStandardAlphabetAndPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(base64(bytes), text);
}

}  // namespace
}  // namespace pendula::lab

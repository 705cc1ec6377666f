// A periodic orbit sampled over its period and drawn: the samples close on the section
// point (after the orbit's whole turns), the section points are marked once each as ringed
// discs over the curve and named in the legend, a turning orbit's curve is cut where its
// angle wraps, and `orbit --plot` writes the picture or refuses a bad name before searching.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lab/figure/plot_render.h"
#include "lab/orbits/orbit_picture.h"
#include "lab/plot/plot_picture_check.h"
#include "test_support.h"

namespace pendula::lab {
namespace {

OrbitSearch searchOf(double friction, double amplitude, double frequency, int period, int settle) {
  OrbitSearch search;
  search.params.rightFriction = friction;
  search.params.leftFriction = friction;
  search.params.coupling = .2;
  search.params.driveAmplitude = amplitude;
  search.params.driveFrequency = frequency;
  search.period = period;
  search.settle = settle;
  return search;
}

TEST(OrbitPicture, TheSampledCurveClosesAndMarksEachSectionPointOnce) {
  struct Case {
    const char* name;
    OrbitSearch search;
  };
  const std::vector<Case> cases = {
      {"period 1, stable", searchOf(.5, 1.2, .6667, 0, 400)},
      {"period 3 inside chaos, unstable", searchOf(.3, 2.5, 1, 3, 300)},
  };
  for (const Case& c : cases) {
    const OrbitOutcome outcome = findPeriodicOrbit(c.search, {0, 3, 0, 0});
    ASSERT_TRUE(outcome.found) << c.name << ": " << outcome.failure;
    const PeriodicOrbit& orbit = outcome.orbit;
    const int perPeriod = 50;
    const std::optional<std::vector<MapState>> samples = orbitSamples(c.search, orbit, perPeriod);
    ASSERT_TRUE(samples) << c.name;
    ASSERT_EQ(samples->size(), static_cast<std::size_t>(orbit.period * perPeriod + 1)) << c.name;
    const MapState& first = samples->front();
    const MapState& last = samples->back();
    const double turn = 2 * M_PI * orbit.turns;
    EXPECT_NEAR(last[0] - turn, first[0], 1e-6) << c.name;
    EXPECT_NEAR(last[1], first[1], 1e-6) << c.name;
    EXPECT_NEAR(last[2] - turn, first[2], 1e-6) << c.name;
    EXPECT_NEAR(last[3], first[3], 1e-6) << c.name;
    // The curve goes somewhere between: it is no point repeated.
    double farthest = 0;
    for (const MapState& s : *samples) farthest = std::max(farthest, std::abs(s[1] - first[1]));
    EXPECT_GT(farthest, .1) << c.name;

    const Figure figure = orbitFigure(orbit, *samples);
    EXPECT_NE(figure.title.find("period " + std::to_string(orbit.period)), std::string::npos);
    EXPECT_NE(figure.title.find(orbit.stable() ? "(stable)" : "(unstable)"), std::string::npos);
    ASSERT_EQ(figure.panels.size(), 2u) << c.name;
    for (const Panel& panel : figure.panels) {
      ASSERT_EQ(panel.points.size(), 1u);
      EXPECT_EQ(panel.points[0].x.size(), static_cast<std::size_t>(orbit.period)) << c.name;
      std::size_t drawn = 0;
      for (const LineSeries& line : panel.lines) {
        drawn += line.x.size();
        for (std::size_t i = 1; i < line.x.size(); ++i) {
          EXPECT_LT(std::abs(line.x[i] - line.x[i - 1]), M_PI) << c.name << ": a wrap drawn";
        }
      }
      EXPECT_EQ(drawn, samples->size()) << c.name;
    }
  }
}

TEST(OrbitPicture, TheSectionPointsAreRingedDiscsOverTheCurveAndInTheLegend) {
  const OrbitSearch search = searchOf(.3, 2.5, 1, 3, 300);
  const OrbitOutcome outcome = findPeriodicOrbit(search, {0, 3, 0, 0});
  ASSERT_TRUE(outcome.found) << outcome.failure;
  const std::optional<std::vector<MapState>> samples = orbitSamples(search, outcome.orbit, 50);
  ASSERT_TRUE(samples);
  const Figure figure = orbitFigure(outcome.orbit, *samples);
  const RenderResult png = renderFigure(figure, PictureFormat::Png, {1600, 1000});
  ASSERT_EQ(png.error, "");
  const lab::testing::Picture picture(png.bytes);
  const Rgb fill = rgbOf(DataColour::Purple);
  for (std::size_t p = 0; p < figure.panels.size(); ++p) {
    const PointSeries& sections = figure.panels[p].points.at(0);
    const Rgb curve = rgbOf(figure.panels[p].lines.at(0).colour);
    EXPECT_GT(std::hypot(fill.r - curve.r, fill.g - curve.g, fill.b - curve.b), 100) << p;
    for (std::size_t i = 0; i < sections.x.size(); ++i) {
      const double x = lab::testing::Mask::mapX(png.panels[p], sections.x[i]);
      const double y = lab::testing::Mask::mapY(png.panels[p], sections.y[i]);
      // The pixel whose square holds the point (x + dx, y + dy).
      const auto at = [&](double dx, double dy) {
        return picture.at(static_cast<int>(std::floor(x + dx)),
                          static_cast<int>(std::floor(y + dy)));
      };
      // Filled in its own colour at its centre, where the curve passes, and a few pixels
      // out, then ringed in black.
      for (const double r : {0.0, 3.5, -3.5}) {
        EXPECT_TRUE(lab::testing::near(at(r, 0), fill, 40)) << "panel " << p << " point " << i;
        EXPECT_TRUE(lab::testing::near(at(0, r), fill, 40)) << "panel " << p << " point " << i;
      }
      int ringed = 0;
      for (int k = 0; k < 8; ++k) {
        const Rgb c = at(7.25 * std::cos(k * M_PI / 4), 7.25 * std::sin(k * M_PI / 4));
        ringed += c.r < 90 && c.g < 90 && c.b < 90;
      }
      EXPECT_EQ(ringed, 8) << "panel " << p << " point " << i;
    }
  }
  const RenderResult svg = renderFigure(figure, PictureFormat::Svg, {1600, 1000});
  const std::vector<std::string> texts = lab::testing::svgTexts(svg.bytes);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "section points"), 2);
}

TEST(OrbitPicture, OrbitPlotWritesThePictureOrRefusesABadNameBeforeTheSearch) {
  pendula::testing::TempDir dir;
  struct Case {
    std::vector<std::string> arguments;
    const char* picture;
    int status;
    const char* magic;  // the file's first bytes, "" for no file
  };
  const std::vector<Case> cases = {
      {{"--right-friction", ".5", "--drive-amplitude", "1.15", "--drive-frequency", ".6667"},
       "orbit.png",
       0,
       "\x89PNG"},
      {{"--right-friction", ".5", "--drive-amplitude", "1.15", "--drive-frequency", ".6667"},
       "orbit.svg",
       0,
       "<?xml"},
      // This motion has no period (status 1 once searched): the name is refused first.
      {{"--right-friction", ".3", "--left-friction", ".3", "--drive-amplitude", "2.5", "--settle",
        "300"},
       "orbit.txt",
       2,
       ""},
  };
  for (const Case& c : cases) {
    const std::string picture = (dir / c.picture).string();
    std::vector<std::string> command = {PENDULA_BINARY, "orbit", "--plot", picture};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const pendula::testing::RunResult result = pendula::testing::runCapturing(command);
    EXPECT_EQ(result.status, c.status) << c.picture << ": " << result.output();
    const std::string bytes = pendula::testing::readFile(picture);
    if (std::string(c.magic).empty()) {
      EXPECT_TRUE(bytes.empty()) << c.picture;
      EXPECT_NE(result.output().find("--plot"), std::string::npos) << result.output();
    } else {
      EXPECT_EQ(bytes.rfind(c.magic, 0), 0u) << c.picture;
    }
  }
}

}  // namespace
}  // namespace pendula::lab

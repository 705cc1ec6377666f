// What the axes and marks of the pictures say: multiples of π on wrapped angles, the
// power of ten inside the axis label, every spectrum mark labelled that has room, a
// spectrum without its floor of rounding noise, and portraits shaded by density.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "lab/figure/plot_axes.h"
#include "lab/figure/plot_render.h"
#include "lab/plot/plot_kinds.h"
#include "lab/plot/plot_power.h"
#include "plot_picture_check.h"
#include "plot_test_runs.h"

namespace pendula::lab {
namespace {

LoadedInput csvInput(Trajectory run, const PendulumParams& params = testing::startParams()) {
  LoadedInput input;
  input.name = "run.csv";
  input.trajectory = std::move(run);
  input.values.inputs = testing::valuesOf(params);
  return input;
}

std::vector<std::string> svgTextsOf(const PlotRequest& request,
                                    const std::vector<LoadedInput>& inputs) {
  const FigureResult figure = buildFigure(request, inputs);
  EXPECT_TRUE(figure.figure) << figure.error;
  if (!figure.figure) return {};
  return testing::svgTexts(renderFigure(*figure.figure, PictureFormat::Svg, {1600, 1000}).bytes);
}

bool has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(PlotAxes, WrappedAnglesAreTickedInMultiplesOfPi) {
  const Trajectory run =
      testing::referenceRun(testing::startParams(), testing::startState(), 0, 400);
  struct Case {
    PlotKind kind;
    bool wrap;
  };
  for (const Case c :
       {Case{PlotKind::Time, true}, Case{PlotKind::Phase, false}, Case{PlotKind::Section, false}}) {
    PlotRequest request;
    request.kind = c.kind;
    request.wrap = c.wrap;
    const std::vector<std::string> texts = svgTextsOf(request, {csvInput(run)});
    for (const char* tick : {"-π", "-π/2", "0", "π/2", "π"}) {
      EXPECT_TRUE(has(texts, tick)) << static_cast<int>(c.kind) << ": " << tick;
    }
  }
  // The labels of multiples of π/2, as a table.
  const AxisStyle pi = axisStyleOf({-10, 10}, true, false);
  const std::vector<std::pair<double, std::string>> ticks = {{0, "0"},
                                                             {M_PI / 2, "π/2"},
                                                             {M_PI, "π"},
                                                             {3 * M_PI / 2, "3π/2"},
                                                             {2 * M_PI, "2π"},
                                                             {-M_PI, "-π"},
                                                             {-5 * M_PI / 2, "-5π/2"},
                                                             {1e-12, "0"}};
  for (const auto& [value, text] : ticks) EXPECT_EQ(tickLabel(pi, value), text) << value;
}

TEST(PlotAxes, APowerOfTenStandsInTheAxisLabelNotBesideTheAxis) {
  // Ten thousand time units, and velocities of 10^20.
  Trajectory run;
  for (int i = 1; i <= 500; ++i) {
    run.step.push_back(i);
    run.time.push_back(20.0f * i);
    run.rightAngle.push_back(0.01f * i);
    run.rightVelocity.push_back(i % 2 == 0 ? 1e20f : -1e20f);
    run.leftAngle.push_back(0);
    run.leftVelocity.push_back(0);
  }
  PlotRequest request;
  request.kind = PlotKind::Time;
  request.velocities = true;
  const std::vector<std::string> texts = svgTextsOf(request, {csvInput(run)});
  EXPECT_TRUE(has(texts, "time (×10⁴)"));
  EXPECT_TRUE(has(texts, "velocity (rad/time) (×10²⁰)"));
  for (const std::string& text : texts) {
    EXPECT_EQ(text.find("(x10"), std::string::npos) << text;
  }
  // Tick labels read the value over that power.
  EXPECT_EQ(tickLabel(axisStyleOf({0, 1e4}, false, false), 2000), "0.2");
  EXPECT_EQ(tickLabel(axisStyleOf({-3e-4, 0}, false, false), -2e-4), "-2");
  EXPECT_EQ(axisStyleOf({-500, 9999}, false, false).exponent, 0);
  EXPECT_EQ(axisStyleOf({0, 0.001}, false, false).exponent, 0);
  EXPECT_EQ(axisStyleOf({0, 1e38}, false, true).exponent, 0);  // a log axis reads 10^n
}

// A strongly damped right pendulum driven at Ω = 2, 4096 samples 0.1 apart after its
// transient: a period-1 orbit, its spectrum peaks at Ω and its odd multiples.
PendulumParams drivenAtTwo() {
  PendulumParams p = testing::startParams();
  p.coupling = 0;
  p.rightFriction = 0.5f;
  p.driveAmplitude = 0.5f;
  p.driveFrequency = 2.0f;
  return p;
}

TEST(PlotAxes, EverySpectrumMarkWithRoomIsLabelled) {
  const Trajectory run =
      testing::referenceRun(drivenAtTwo(), testing::startState(), 20000, 4096, 5);
  PlotRequest request;
  request.kind = PlotKind::Spectrum;
  // The picture shows up to 3.5 Ω: each half of Ω has room for its label.
  const std::vector<std::string> wide = svgTextsOf(request, {csvInput(run, drivenAtTwo())});
  for (const char* label : {"Ω/2", "Ω", "3Ω/2", "2Ω", "5Ω/2", "3Ω"}) {
    EXPECT_TRUE(has(wide, label)) << label;
  }
  // At Ω = 0.2 sixteen marks crowd the first tenth of the axis: fewer labels, none of
  // them touching the next.
  PendulumParams slow = drivenAtTwo();
  slow.driveFrequency = 0.2f;
  const FigureResult figure = buildFigure(request, {csvInput(run, slow)});
  ASSERT_TRUE(figure.figure);
  ASSERT_EQ(figure.figure->panels[0].marks.size(), 16u);
  const std::vector<std::string> crowded =
      testing::svgTexts(renderFigure(*figure.figure, PictureFormat::Svg, {1600, 1000}).bytes);
  const auto labels = std::count_if(crowded.begin(), crowded.end(), [](const std::string& t) {
    return t.find("Ω") != std::string::npos;
  });
  EXPECT_GE(labels, 2);
  EXPECT_LT(labels, 16);
}

TEST(PlotAxes, TheSpectrumLeavesOutTheFloorOfRoundingNoise) {
  const Trajectory run =
      testing::referenceRun(drivenAtTwo(), testing::startState(), 20000, 4096, 5);
  const Spectrum right = powerSpectrum(run.rightAngle, 0.1);
  PlotRequest request;
  request.kind = PlotKind::Spectrum;
  const FigureResult figure = buildFigure(request, {csvInput(run, drivenAtTwo())});
  ASSERT_TRUE(figure.figure);
  const Panel& panel = figure.figure->panels[0];
  ASSERT_TRUE(panel.yRange);
  // The floor lies beneath the axis, and so do most of the bins that sit on it.
  EXPECT_GT(panel.yRange->min, right.floor);
  const float top = *std::max_element(right.logPower.begin(), right.logPower.end());
  EXPECT_GT(panel.yRange->max, top);
  // The left pendulum hangs at rest: no power, named in the legend, not drawn.
  ASSERT_EQ(panel.lines.size(), 2u);
  EXPECT_EQ(panel.lines[1].label, "left angle: no power");
  EXPECT_TRUE(panel.lines[1].y.empty());
}

TEST(PlotAxes, APhasePortraitIsDarkerWhereThePathPassesMoreOften) {
  // A small circle run round a hundred times, and a large one once.
  Trajectory run;
  auto add = [&](double radius, int turns) {
    for (int k = 0; k < 200 * turns; ++k) {
      const double a = 2 * M_PI * k / 200;
      run.step.push_back(static_cast<std::int64_t>(run.step.size() + 1));
      run.time.push_back(0.02f * run.step.size());
      run.rightAngle.push_back(static_cast<float>(radius * std::cos(a)));
      run.rightVelocity.push_back(static_cast<float>(radius * std::sin(a)));
      run.leftAngle.push_back(0);
      run.leftVelocity.push_back(0);
    }
  };
  add(0.5, 100);
  add(2.5, 1);
  PlotRequest request;
  request.kind = PlotKind::Phase;
  const FigureResult figure = buildFigure(request, {csvInput(run)});
  ASSERT_TRUE(figure.figure);
  const RenderResult png = renderFigure(*figure.figure, PictureFormat::Png, {1600, 1000});
  const testing::Picture picture(png.bytes);
  const PanelFrame& frame = png.panels[0];
  // The darkest pixel (least of red, green and blue summed) near a point of each circle.
  auto darkest = [&](double angle, double velocity) {
    const int cx = static_cast<int>(std::lround(testing::Mask::mapX(frame, angle)));
    const int cy = static_cast<int>(std::lround(testing::Mask::mapY(frame, velocity)));
    int least = 3 * 255;
    for (int dy = -4; dy <= 4; ++dy) {
      for (int dx = -4; dx <= 4; ++dx) {
        const Rgb c = picture.at(cx + dx, cy + dy);
        least = std::min(least, c.r + c.g + c.b);
      }
    }
    return least;
  };
  const int often = darkest(0, 0.5), once = darkest(0, 2.5);
  EXPECT_LT(often + 150, once) << often << " " << once;
  // The one pass still shows, as a tint of the colour.
  EXPECT_LT(once, 3 * 255 - 100);
}

}  // namespace
}  // namespace pendula::lab

// The pictures of each kind, drawn from runs of a known shape: the data colour appears
// where the data is and nowhere else in the plot area; SVG keeps its labels as text and
// its point layer as an image; a PDF has one page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "lab/figure/plot_render.h"
#include "lab/measures/wrap_angle.h"
#include "lab/plot/plot_kinds.h"
#include "plot_picture_check.h"
#include "plot_test_runs.h"

namespace pendula::lab {
namespace {

using testing::ColourCount;
using testing::Mask;
using testing::Picture;

constexpr float kPi = static_cast<float>(M_PI);

LoadedInput csvInput(Trajectory run, const PendulumParams& params = testing::startParams()) {
  LoadedInput input;
  input.name = "run.csv";
  input.trajectory = std::move(run);
  input.values.inputs = testing::valuesOf(params);
  return input;
}

// Coupling 0 and no drive: the right pendulum swings over the top and slows, the left
// one hangs at rest at angle 0 for ever.
PendulumParams uncoupledUndriven() {
  PendulumParams p = testing::startParams();
  p.coupling = 0;
  p.driveAmplitude = 0;
  return p;
}

// A strongly damped right pendulum driven at a period of exactly 100 steps of 0.02:
// after the transient it repeats itself every drive period (a period-1 orbit).
PendulumParams periodOne() {
  PendulumParams p = testing::startParams();
  p.coupling = 0;
  p.rightFriction = 0.5f;
  p.driveAmplitude = 0.5f;
  p.driveFrequency = kPi;
  return p;
}

struct Rendered {
  Picture picture;
  RenderResult result;
};

Rendered render(const PlotRequest& request, const std::vector<LoadedInput>& inputs) {
  const FigureResult figure = buildFigure(request, inputs);
  EXPECT_TRUE(figure.figure) << figure.error;
  RenderResult result = renderFigure(*figure.figure, PictureFormat::Png, {1600, 1000});
  EXPECT_EQ(result.error, "");
  Picture picture(result.bytes);
  EXPECT_EQ(picture.width(), 1600);
  return {std::move(picture), std::move(result)};
}

// A data colour shows on the mask of its data and nowhere else, and near every
// `stride`-th sample of it.
void expectOnlyWhereTheDataIs(const Picture& picture, const PanelFrame& frame, Rgb colour,
                              const Mask& mask, const std::vector<float>& x,
                              const std::vector<float>& y, std::size_t stride,
                              const std::string& what, int atLeast = 50) {
  // Black is also the ink of the ticks along the frame; the blue's antialiased edges
  // come within 24 of sky blue.
  const int inset = colour.r == 0 && colour.g == 0 && colour.b == 0 ? 30 : 3;
  const Rgb skyBlue = rgbOf(DataColour::SkyBlue);
  const int tolerance = testing::near(colour, skyBlue, 0) ? 10 : 24;
  const ColourCount count = testing::countColour(picture, frame, colour, mask, tolerance, inset);
  EXPECT_GE(count.inside, atLeast) << what;
  EXPECT_EQ(count.outside, 0) << what;
  int missing = 0;
  for (std::size_t i = 0; i < x.size(); i += stride) {
    const int cx = static_cast<int>(std::lround(Mask::mapX(frame, x[i])));
    const int cy = static_cast<int>(std::lround(Mask::mapY(frame, y[i])));
    // Along the frame the axes' ink and ticks lie over the data.
    const int margin = 18;
    if (cx < frame.area.left + margin || cx > frame.area.left + frame.area.width - margin ||
        cy < frame.area.top + margin || cy > frame.area.top + frame.area.height - margin) {
      continue;
    }
    bool seen = false;
    for (int dy = -3; dy <= 3 && !seen; ++dy) {
      for (int dx = -3; dx <= 3 && !seen; ++dx) {
        const int px = std::clamp(cx + dx, 0, picture.width() - 1);
        const int py = std::clamp(cy + dy, 0, picture.height() - 1);
        seen = testing::near(picture.at(px, py), colour, 40);
      }
    }
    if (!seen) {
      ++missing;
      if (missing < 4) ADD_FAILURE() << what << " " << cx << "," << cy;
    }
  }
  EXPECT_EQ(missing, 0) << what << ": samples with no data colour near them";
}

std::vector<float> wrappedAll(const std::vector<float>& angles) {
  std::vector<float> out;
  for (float a : angles) out.push_back(wrapAngle(a));
  return out;
}

TEST(PlotPicture, TimeShowsTheRightAngleAlongItsCurveAndTheRestingLeftOneAtZero) {
  const Trajectory run = testing::referenceRun(uncoupledUndriven(), testing::startState(), 0, 3000);
  struct Case {
    bool wrap;
    bool velocities;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    PlotRequest request;
    request.kind = PlotKind::Time;
    request.wrap = c.wrap;
    request.velocities = c.velocities;
    const Rendered r = render(request, {csvInput(run)});
    ASSERT_EQ(r.result.panels.size(), 1u);
    const PanelFrame& frame = r.result.panels[0];
    const std::string what =
        std::string(c.wrap ? "wrapped " : "") + (c.velocities ? "velocities" : "angles");
    const std::vector<float>& right = c.velocities ? run.rightVelocity : run.rightAngle;
    const std::vector<float> rightShown = c.wrap ? wrappedAll(right) : right;
    Mask rightMask(1600, 1000);
    rightMask.addPath(frame, run.time, rightShown, 7, [&](std::size_t i) {
      return c.wrap && std::fabs(rightShown[i] - rightShown[i - 1]) > kPi;
    });
    expectOnlyWhereTheDataIs(r.picture, frame, rgbOf(DataColour::Blue), rightMask, run.time,
                             rightShown, 7, what + ", right");
    const std::vector<float> zeros(run.size(), 0.0f);
    Mask leftMask(1600, 1000);
    leftMask.addPath(frame, run.time, zeros, 7);
    expectOnlyWhereTheDataIs(r.picture, frame, rgbOf(DataColour::Vermillion), leftMask, run.time,
                             zeros, 7, what + ", left");
  }
}

TEST(PlotPicture, TimeFromADatFileRunsAtTheGivenStepSize) {
  const Trajectory run = testing::referenceRun(uncoupledUndriven(), testing::startState(), 0, 800);
  LoadedInput input;
  input.name = "r-pend.dat";
  input.angles = AngleSeries{run.rightAngle};
  PlotRequest request;
  request.kind = PlotKind::Time;
  input.values.inputs.stepSize = 0.5;  // stretches time: the axis ends at 800 x 0.5
  const Rendered r = render(request, {input});
  const PanelFrame& frame = r.result.panels[0];
  EXPECT_NEAR(frame.x.max, 400, 1e-3);
  std::vector<float> time;
  for (std::size_t i = 1; i <= run.size(); ++i) time.push_back(0.5f * i);
  Mask mask(1600, 1000);
  mask.addPath(frame, time, run.rightAngle, 7);
  expectOnlyWhereTheDataIs(r.picture, frame, rgbOf(DataColour::Blue), mask, time, run.rightAngle, 5,
                           "r-pend.dat");
}

TEST(PlotPicture, PhaseDrawsEachPendulumsPathCutWhereItsAngleWraps) {
  const Trajectory run = testing::referenceRun(uncoupledUndriven(), testing::startState(), 0, 4000);
  PlotRequest request;
  request.kind = PlotKind::Phase;
  const Rendered r = render(request, {csvInput(run)});
  ASSERT_EQ(r.result.panels.size(), 2u);
  const std::vector<float> angle = wrappedAll(run.rightAngle);
  Mask rightMask(1600, 1000);
  rightMask.addPath(r.result.panels[0], angle, run.rightVelocity, 7,
                    [&](std::size_t i) { return std::fabs(angle[i] - angle[i - 1]) > kPi; });
  expectOnlyWhereTheDataIs(r.picture, r.result.panels[0], rgbOf(DataColour::Blue), rightMask, angle,
                           run.rightVelocity, 9, "right phase portrait");
  // The resting left pendulum is one spot at the origin of its panel.
  const std::vector<float> origin = {0.0f};
  Mask leftMask(1600, 1000);
  leftMask.addPath(r.result.panels[1], origin, origin, 9);
  expectOnlyWhereTheDataIs(r.picture, r.result.panels[1], rgbOf(DataColour::Vermillion), leftMask,
                           origin, origin, 1, "left phase portrait", 3);
  // Its panel shows no right-pendulum colour at all.
  const ColourCount stray =
      testing::countColour(r.picture, r.result.panels[1], rgbOf(DataColour::Blue), leftMask);
  EXPECT_EQ(stray.inside + stray.outside, 0);
}

TEST(PlotPicture, ASectionOfAPeriodOneOrbitIsOneSmallCluster) {
  // Shaded by density, the points draw one disc a pixel, full in the colour only at its
  // centre: a cluster shows a pixel or two of the very colour.
  // One row every drive period (100 steps), after the transient has died away.
  const Trajectory run = testing::referenceRun(periodOne(), testing::startState(), 3000, 100, 100);
  for (const bool overlay : {false, true}) {
    PlotRequest request;
    request.kind = PlotKind::Section;
    request.overlay = overlay;
    const Rendered r = render(request, {csvInput(run)});
    ASSERT_EQ(r.result.panels.size(), overlay ? 1u : 2u);
    const PanelFrame& frame = r.result.panels[0];
    const std::vector<float> angle = wrappedAll(run.rightAngle);
    Mask mask(1600, 1000);
    mask.addPath(frame, angle, run.rightVelocity, 8);
    expectOnlyWhereTheDataIs(r.picture, frame, rgbOf(DataColour::Blue), mask, angle,
                             run.rightVelocity, 1, overlay ? "overlaid" : "side by side", 1);
    // The cluster is a few pixels across, however the points spread within it.
    int minX = 1600, maxX = 0, minY = 1000, maxY = 0;
    for (int y = static_cast<int>(frame.area.top); y < frame.area.top + frame.area.height; ++y) {
      for (int x = static_cast<int>(frame.area.left); x < frame.area.left + frame.area.width; ++x) {
        if (!testing::near(r.picture.at(x, y), rgbOf(DataColour::Blue), 40)) continue;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
    }
    EXPECT_LT(maxX - minX, 25);
    EXPECT_LT(maxY - minY, 40);
    const PanelFrame& leftFrame = r.result.panels[overlay ? 0 : 1];
    const std::vector<float> origin = {0.0f};
    Mask leftMask(1600, 1000);
    leftMask.addPath(leftFrame, origin, origin, 9);
    expectOnlyWhereTheDataIs(r.picture, leftFrame, rgbOf(DataColour::Vermillion), leftMask, origin,
                             origin, 1, "left at rest", 1);
  }
}

TEST(PlotPicture, TheSpectrumOfADrivenPendulumPeaksAtTheDriveFrequency) {
  PendulumParams p = periodOne();
  p.driveFrequency = 2.0f;
  // 4096 samples 0.1 apart after the transient.
  const Trajectory run = testing::referenceRun(p, testing::startState(), 20000, 4096, 5);
  PlotRequest request;
  request.kind = PlotKind::Spectrum;
  const Rendered r = render(request, {csvInput(run, p)});
  const PanelFrame& frame = r.result.panels[0];
  // The highest point of the right pendulum's curve.
  int topX = -1, topY = 1000;
  for (int y = static_cast<int>(frame.area.top) + 2;
       y < frame.area.top + frame.area.height && topX < 0; ++y) {
    for (int x = static_cast<int>(frame.area.left) + 2; x < frame.area.left + frame.area.width;
         ++x) {
      if (testing::near(r.picture.at(x, y), rgbOf(DataColour::Blue), 24)) {
        topX = x;
        topY = y;
        break;
      }
    }
  }
  ASSERT_GE(topX, 0);
  const double frequency =
      frame.x.min + (topX - frame.area.left) / frame.area.width * (frame.x.max - frame.x.min);
  EXPECT_NEAR(frequency, 2.0, 0.03 * (frame.x.max - frame.x.min)) << "peak at row " << topY;
  // The x axis reaches past the drive frequency and its marks.
  EXPECT_GE(frame.x.max, 3.5 * 2.0 - 1e-6);
}

TEST(PlotPicture, EnergyShowsEachQuantityAlongItsOwnCurve) {
  const Trajectory run = testing::referenceRun(uncoupledUndriven(), testing::startState(), 0, 2000);
  PlotRequest request;
  request.kind = PlotKind::Energy;
  const Rendered r = render(request, {csvInput(run, uncoupledUndriven())});
  const PanelFrame& frame = r.result.panels[0];
  const FigureResult figure = buildFigure(request, {csvInput(run, uncoupledUndriven())});
  const std::vector<LineSeries>& lines = figure.figure->panels[0].lines;
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[3].label, "total");
  EXPECT_EQ(lines[6].label, "Δtotal − work");
  // With coupling 0 and no drive these two are zero throughout.
  EXPECT_TRUE(std::all_of(lines[2].y.begin(), lines[2].y.end(), [](float v) { return v == 0; }));
  EXPECT_TRUE(std::all_of(lines[4].y.begin(), lines[4].y.end(), [](float v) { return v == 0; }));
  // The balance is drawn last, over the coupling and drive lines at zero: look at the
  // others.
  for (std::size_t i : {0u, 1u, 3u, 5u, 6u}) {
    Mask mask(1600, 1000);
    mask.addPath(frame, lines[i].x, lines[i].y, 7);
    expectOnlyWhereTheDataIs(r.picture, frame, rgbOf(lines[i].colour), mask, lines[i].x, lines[i].y,
                             11, lines[i].label);
  }
}

TEST(PlotPicture, ExtremeFiniteValuesGetAxesThatHoldThemOrAClearRefusal) {
  // Velocities at the edge of the float range, the left one constant.
  Trajectory run;
  for (int i = 1; i <= 200; ++i) {
    run.step.push_back(i);
    run.time.push_back(0.02f * i);
    run.rightAngle.push_back(0.1f * i);
    run.rightVelocity.push_back(i % 2 == 0 ? 3.4e38f : -3.4e38f);
    run.leftAngle.push_back(0);
    run.leftVelocity.push_back(3.4e38f);
  }
  PlotRequest request;
  request.kind = PlotKind::Phase;
  const Rendered r = render(request, {csvInput(run)});
  ASSERT_EQ(r.result.panels.size(), 2u);
  for (const PanelFrame& frame : r.result.panels) {
    EXPECT_LT(frame.y.min, frame.y.max);
    EXPECT_LE(frame.y.min, 3.4e38);
    EXPECT_GE(frame.y.max, 3.4e38);
  }
  const std::vector<float> at = {0.0f}, top = {3.4e38f};
  Mask leftMask(1600, 1000);
  leftMask.addPath(r.result.panels[1], at, top, 9);
  expectOnlyWhereTheDataIs(r.picture, r.result.panels[1], rgbOf(DataColour::Vermillion), leftMask,
                           at, top, 1, "left at the top of the float range", 3);

  // Their kinetic energy lies beyond the floats a figure holds: a refusal naming it.
  request.kind = PlotKind::Energy;
  const FigureResult energy = buildFigure(request, {csvInput(run)});
  EXPECT_FALSE(energy.figure);
  EXPECT_EQ(energy.error,
            "run.csv: at step 1 the kinetic energy is 1.156e+77, beyond the values a picture can "
            "draw");
}

TEST(PlotPicture, EveryKindMakesAOnePagePdfAndAnSvgWithItsLabelsAsText) {
  const Trajectory run =
      testing::referenceRun(testing::startParams(), testing::startState(), 0, 600);
  struct Case {
    PlotKind kind;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {PlotKind::Time,
       {"time", "angle (rad)", "right angle", "left angle", "Angles over time of run.csv"}},
      {PlotKind::Phase, {"right angle (rad)", "right velocity (rad/time)", "left angle (rad)"}},
      {PlotKind::Section, {"left velocity (rad/time)", "Poincaré section of run.csv"}},
      {PlotKind::Spectrum, {"angular frequency (rad/time)", "Ω", "2Ω"}},
      {PlotKind::Energy, {"energy", "kinetic", "potential", "coupling", "drive work"}},
  };
  for (const Case& c : cases) {
    PlotRequest request;
    request.kind = c.kind;
    request.inputs = {"run.csv"};
    const FigureResult figure = buildFigure(request, {csvInput(run)});
    ASSERT_TRUE(figure.figure) << figure.error;
    const RenderResult pdf = renderFigure(*figure.figure, PictureFormat::Pdf, {595, 420});
    EXPECT_EQ(pdf.bytes.rfind("%PDF-", 0), 0u);
    EXPECT_EQ(testing::pdfPageCount(pdf.bytes), 1);
    const RenderResult svg = renderFigure(*figure.figure, PictureFormat::Svg, {1600, 1000});
    const std::vector<std::string> texts = testing::svgTexts(svg.bytes);
    for (const std::string& expected : c.texts) {
      EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end())
          << static_cast<int>(c.kind) << ": " << expected;
    }
    // Tick labels: numbers written as text.
    const auto numeric = std::count_if(texts.begin(), texts.end(), [](const std::string& t) {
      return !t.empty() && t.find_first_not_of("0123456789.-") == std::string::npos;
    });
    EXPECT_GE(numeric, 4) << static_cast<int>(c.kind);
    EXPECT_EQ(svg.bytes.substr(svg.bytes.size() - 7), "</svg>\n");
  }
}

// Decodes base64 text (no line breaks).
std::string fromBase64(const std::string& text) {
  std::string bytes;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* p = std::strchr(alphabet, c);
    if (c == '=' || p == nullptr) break;
    value = value << 6 | static_cast<unsigned>(p - alphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((value >> bits) & 255);
    }
  }
  return bytes;
}

TEST(PlotPicture, AnSvgSectionHoldsItsPointsAsOneImageInsideThePlotArea) {
  const Trajectory run = testing::referenceRun(periodOne(), testing::startState(), 20000, 100, 100);
  PlotRequest request;
  request.kind = PlotKind::Section;
  request.overlay = true;
  const FigureResult figure = buildFigure(request, {csvInput(run)});
  const RenderResult svg = renderFigure(*figure.figure, PictureFormat::Svg, {1600, 1000});
  const std::string prefix = "xlink:href=\"data:image/png;base64,";
  const std::size_t at = svg.bytes.find(prefix);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(svg.bytes.find(prefix, at + 1), std::string::npos);
  const std::size_t start = at + prefix.size();
  const Picture layer(fromBase64(svg.bytes.substr(start, svg.bytes.find('"', start) - start)));
  const PlotArea area = svg.panels[0].area;
  EXPECT_EQ(layer.width(), std::lround(area.width));
  EXPECT_EQ(layer.height(), std::lround(area.height));
  int blue = 0;
  for (int y = 0; y < layer.height(); ++y) {
    for (int x = 0; x < layer.width(); ++x) {
      if (testing::near(layer.at(x, y), rgbOf(DataColour::Blue), 24)) ++blue;
    }
  }
  EXPECT_GT(blue, 0);
}

}  // namespace
}  // namespace pendula::lab

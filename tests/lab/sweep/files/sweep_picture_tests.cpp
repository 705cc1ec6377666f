// A sweep's pictures drawn from results of a known shape: the data colour where the data
// is and nowhere else, overflowed points in black, the map's colours at cells of known
// value, the labels as SVG text, and the --plot names and pictures a sweep refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <sstream>

#include "lab/figure/plot_render.h"
#include "lab/measures/wrap_angle.h"
#include "lab/plot/plot_picture_check.h"
#include "lab/sweep/files/sweep_colours.h"
#include "lab/sweep/files/sweep_picture.h"
#include "lab/sweep/sweep_job.h"
#include "test_support.h"

namespace pendula::lab {
namespace {

using testing::Mask;
using testing::Picture;

// Hand-made results are fed to a SweepPicture by `add`, turned into a Figure by `figure`, and
// rendered to pixels or SVG text that the tests probe. Places to probe come from the panel frames
// the renderer returns, so a value in world units finds its own pixel. Most tests pair two checks:
// the colour is seen where a value lies, and no pixel of it lies outside a mask built from the
// same values. The last tests run whole sweeps in a temporary directory and judge status, messages
// and files. In the tables of Lyapunov values, NaN stands for a point that overflowed.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// No sweep is run from these settings: they only tell the picture its grid and measures, and the
// results are supplied by hand. They still pass through sweepSettingsFrom, so the grid text is
// read as the options' text is.
SweepSettings settingsFor(std::vector<std::string> vary, std::vector<std::string> measures) {
  SweepOptions options;
  options.vary = std::move(vary);
  options.measures = std::move(measures);
  options.output = "sweep.csv";
  options.threads = "1";
  return sweepSettingsFrom(options);
}

// The orbit diagram's settings: one varied value and the section measure.
SweepSettings orbitSettings(const std::string& vary) { return settingsFor({vary}, {"section"}); }

PointResult overflowed() {
  PointResult r;
  r.overflowed = true;
  return r;
}

PointResult withLyapunov(double value) {
  PointResult r;
  r.lyapunov = value;
  return r;
}

// A period of 0 stands for none found, and is expected to have a colour of its own on the map.
PointResult withPeriod(int period) {
  PointResult r;
  r.period = period;
  return r;
}

// The right pair 0 and 10 lies further apart than a full turn, about 6.28, and is expected to map
// as rotating; 0 and 1 as oscillating. The left pendulum keeps its default, so the right one alone
// decides.
PointResult rotating(bool rotates) {
  PointResult r;
  r.right = {0, rotates ? 10.0f : 1.0f};
  return r;
}

// The three stages of one drawing are kept together because the checks need them all: the figure
// for its mark rows and colour bar, the result for its panel frames, the picture for its pixels.
struct Drawn {
  Figure figure;
  RenderResult result;
  Picture picture;
};

// Always draws a PNG of 1600 by 1000, whatever name the picture was given, since the masks of the
// tests are made at that size and compared pixel by pixel. The checks are EXPECT and not ASSERT
// because a fatal assertion cannot stand in a function that returns a value.
Drawn draw(const SweepPicture& sweepPicture) {
  Figure figure = sweepPicture.figure();
  RenderResult result = renderFigure(figure, PictureFormat::Png, {1600, 1000});
  EXPECT_EQ(result.error, "");
  Picture picture(result.bytes);
  EXPECT_EQ(picture.width(), 1600);
  return {std::move(figure), std::move(result), std::move(picture)};
}

// Tinted towards a data colour, however light the density shading left it.
bool bluish(Rgb c) { return c.b - c.r > 25; }
// White, grey and black have nearly equal channels and fail this test and `bluish` alike. No
// colour passes both, so each pendulum's colour can be looked for in the other's panel.
bool vermillionish(Rgb c) { return c.r - c.b > 25; }
bool black(Rgb c) { return c.r < 60 && c.g < 60 && c.b < 60; }

struct Pixel {
  int x, y;
};
// Goes through Mask's own mapping, so a probed pixel and a mask's path agree on where a value
// lies. Rounding to the nearest pixel keeps the error within half a pixel each way.
Pixel pixelOf(const PanelFrame& frame, double x, double y) {
  return {static_cast<int>(std::lround(Mask::mapX(frame, x))),
          static_cast<int>(std::lround(Mask::mapY(frame, y)))};
}

// Whether a pixel within `reach` of (x, y) in world units satisfies `is`.
template <class Is>
bool seenNear(const Picture& picture, const PanelFrame& frame, double x, double y, Is is,
              int reach = 3) {
  // Searches a square of 2 * reach + 1 pixels a side, 7 by 7 by default, so that rounding and
  // softened edges do not hide a small mark. Where it is used to show that a colour is absent, a
  // larger reach makes the check stricter.
  const Pixel p = pixelOf(frame, x, y);
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      if (is(picture.at(p.x + dx, p.y + dy))) return true;
    }
  }
  return false;
}

// Pixels of the plot area (a few pixels in from its frame, where ticks lie) that satisfy
// `is` but lie outside the mask.
template <class Is>
int strayPixels(const Picture& picture, const PanelFrame& frame, const Mask& mask, Is is) {
  // Counts rather than stopping at the first, so a failed check tells how much was drawn out of
  // place.
  int stray = 0;
  for (int y = static_cast<int>(frame.area.top) + 4; y < frame.area.top + frame.area.height - 4;
       ++y) {
    for (int x = static_cast<int>(frame.area.left) + 4; x < frame.area.left + frame.area.width - 4;
         ++x) {
      if (is(picture.at(x, y)) && !mask.covers(x, y)) ++stray;
    }
  }
  return stray;
}

// The middle of the row of overflow marks of a panel, from its black series.
float markRowOf(const Panel& panel) {
  // The first two y values of the black series are taken as the ends of one mark, and their mean
  // as the row. The 0 returned after a failure only lets the caller go on, as ADD_FAILURE does not
  // end the test.
  for (const PointSeries& s : panel.points) {
    if (s.colour == DataColour::Black && s.y.size() >= 2) return (s.y[0] + s.y[1]) / 2;
  }
  ADD_FAILURE() << "no overflow marks";
  return 0;
}

// Each panel is checked both ways: every section point is seen at its wrapped angle, and its
// colour appears nowhere else. The two angles of a row differ, so a panel that took the wrong
// pendulum's angle would fail.
TEST(SweepPicture, TheOrbitDiagramShowsEachSectionPointWrappedAtItsValue) {
  // Five values 0, 0.25 ... 1: a crowded fixed point, four lone points, an overflow,
  // an angle beyond pi that shows wrapped, and a run without crossings.
  const SweepSettings settings = orbitSettings("drive-amplitude=0:1:5");
  std::vector<std::vector<SectionRow>> crossings(5);
  for (int k = 0; k < 60; ++k) crossings[0].push_back({k, 0, 1.0f, 0, -1.0f, 0});
  for (const float angle : {-2.0f, -0.5f, 0.5f, 2.5f}) {
    crossings[1].push_back({0, 0, angle, 0, angle / 2, 0});
  }
  // Beyond pi on both sides: 4 shows at 4 - 6.283 = -2.283 on the right, and -4 at 2.283 on the
  // left.
  crossings[3].push_back({0, 0, 4.0f, 0, -4.0f, 0});
  std::vector<PointResult> results(5);
  for (int i = 0; i < 5; ++i) results[i].sections = crossings[i];
  // Replaces the result at value 0.5. Index 4, at value 1, keeps an empty list without the
  // overflow flag, so it must draw neither a point nor a mark.
  results[2] = overflowed();

  SweepPicture picture("orbit.png", settings);
  picture.add(0, std::span(results).first(2));  // as the sweep delivers: block by block
  // The second block starts at grid index 2, so its points land right only if `add` uses the given
  // first index and does not count from 0 again.
  picture.add(2, std::span(results).subspan(2));
  const Drawn d = draw(picture);
  ASSERT_EQ(d.result.panels.size(), 2u);

  const double twoPi = 2 * M_PI;
  struct Side {
    const char* name;
    bool (*is)(Rgb);
    double (*angle)(const SectionRow&);
  };
  const Side sides[] = {
      {"right", bluish, [](const SectionRow& c) { return c.rightAngle; }},
      {"left", vermillionish, [](const SectionRow& c) { return c.leftAngle; }},
  };
  for (int s = 0; s < 2; ++s) {
    const PanelFrame& frame = d.result.panels[s];
    Mask mask(1600, 1000);
    for (int i = 0; i < 5; ++i) {
      for (const SectionRow& c : crossings[i]) {
        double shown = sides[s].angle(c);
        // Wraps into the range above -pi up to and including pi. One turn either way is enough, as
        // no angle here is larger than 4 in size.
        if (shown > M_PI) shown -= twoPi;
        if (shown <= -M_PI) shown += twoPi;
        const std::vector<float> x = {0.25f * i}, y = {static_cast<float>(shown)};
        mask.addPath(frame, x, y, 9);
        EXPECT_TRUE(seenNear(d.picture, frame, x[0], y[0], sides[s].is))
            << sides[s].name << " point of value " << x[0] << " at " << y[0];
      }
    }
    EXPECT_EQ(strayPixels(d.picture, frame, mask, sides[s].is), 0) << sides[s].name;
    // The other pendulum's colour has no place in this panel.
    const auto other = sides[1 - s].is;
    // The mask is empty and covers nothing, so each pixel of the other colour inside the plot area
    // counts as stray.
    EXPECT_EQ(strayPixels(d.picture, frame, Mask(1600, 1000), other), 0) << sides[s].name;

    // The overflowed value is marked in black under the data, the others are not.
    const float row = markRowOf(d.figure.panels[s]);
    // Wrapped angles never lie below -pi, so a row beneath it cannot be mistaken for data or hide
    // it.
    EXPECT_LT(row, -M_PI);
    EXPECT_TRUE(seenNear(d.picture, frame, 0.5, row, black)) << sides[s].name;
    for (const double value : {0.25, 0.75}) {
      EXPECT_FALSE(seenNear(d.picture, frame, value, row, black)) << sides[s].name << value;
    }
  }

  // Sixty points in one pixel are drawn in the full colour, a point of its own lighter.
  const PanelFrame& right = d.result.panels[0];
  // Finds the pixel of the smallest channel sum in a square of 5 by 5, which is the core of a
  // point and not its softened rim. It starts from white, so an empty place gives white.
  const auto darkest = [&](double x, double y) {
    const Pixel p = pixelOf(right, x, y);
    Rgb found{255, 255, 255};
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        const Rgb c = d.picture.at(p.x + dx, p.y + dy);
        if (c.r + c.g + c.b < found.r + found.g + found.b) found = c;
      }
    }
    return found;
  };
  const Rgb full = rgbOf(DataColour::Blue);
  EXPECT_TRUE(testing::near(darkest(0.0, 1.0), full, 20));
  const Rgb light = darkest(0.25, -0.5);
  EXPECT_TRUE(bluish(light));
  // Fading blue towards white raises its red channel, so red measures how light the point is. A
  // lone point must be at least 81 above the full colour.
  EXPECT_GT(light.r, full.r + 80);
}

TEST(SweepPicture, CurvesFollowTheLyapunovExponentAndThePeriodAndGapAtAnOverflow) {
  const SweepSettings settings = settingsFor({"coupling=0:0.6:7"}, {"lyapunov", "period"});
  const std::vector<double> lyapunov = {-0.5, -0.2, 0.1, kNaN, 0.3, 0.2, -0.1};
  // Two zeros with different meanings: index 3 belongs to the overflowed point and is not drawn,
  // while index 4 is a run with no period found, which shows as a point at height 0.
  const std::vector<int> periods = {1, 2, 4, 0, 0, 8, 1};
  std::vector<PointResult> results;
  for (std::size_t i = 0; i < lyapunov.size(); ++i) {
    PointResult r = std::isnan(lyapunov[i]) ? overflowed() : withLyapunov(lyapunov[i]);
    r.period = periods[i];
    results.push_back(r);
  }
  SweepPicture picture("curves.png", settings);
  picture.add(0, results);
  const Drawn d = draw(picture);
  ASSERT_EQ(d.result.panels.size(), 2u);

  // The Lyapunov exponent: a path through the points, cut at the overflowed one.
  const PanelFrame& curve = d.result.panels[0];
  // The overflowed value is left out, so the lists hold 0, 0.1, 0.2, 0.4, 0.5 and 0.6, and an
  // index here is no longer a grid index.
  std::vector<float> x, y;
  for (std::size_t i = 0; i < lyapunov.size(); ++i) {
    if (std::isnan(lyapunov[i])) continue;
    x.push_back(0.1f * i);
    y.push_back(static_cast<float>(lyapunov[i]));
  }
  Mask path(1600, 1000);
  // Index 3 is now the value 0.4, so the mask is cut between 0.2 and 0.4. A line across that gap
  // would run from (0.2, 0.1) to (0.4, 0.3) and pass (0.3, 0.2), the place probed below for the
  // absence of colour.
  path.addPath(curve, x, y, 8, [](std::size_t i) { return i == 3; });
  for (std::size_t i = 0; i < x.size(); ++i) {
    EXPECT_TRUE(seenNear(d.picture, curve, x[i], y[i], bluish)) << x[i];
  }
  EXPECT_EQ(strayPixels(d.picture, curve, path, bluish), 0);
  // Nothing joins the points either side of the gap.
  EXPECT_FALSE(seenNear(d.picture, curve, 0.3, 0.2, bluish, 6));

  // The period: a point at each value.
  const PanelFrame& dots = d.result.panels[1];
  // Each period is added as a path of one point, so the mask covers no joins and a line drawn
  // between the points would count as stray.
  Mask points(1600, 1000);
  for (std::size_t i = 0; i < periods.size(); ++i) {
    if (std::isnan(lyapunov[i])) continue;
    const std::vector<float> px = {0.1f * i}, py = {static_cast<float>(periods[i])};
    points.addPath(dots, px, py, 9);
    EXPECT_TRUE(seenNear(d.picture, dots, px[0], py[0], bluish)) << px[0];
  }
  EXPECT_EQ(strayPixels(d.picture, dots, points, bluish), 0);

  // Both panels mark the overflow at 0.3, though they draw different measures, and leave its
  // neighbours at 0.2 and 0.4 unmarked.
  for (int p = 0; p < 2; ++p) {
    const float row = markRowOf(d.figure.panels[p]);
    EXPECT_TRUE(seenNear(d.picture, d.result.panels[p], 0.3, row, black)) << p;
    EXPECT_FALSE(seenNear(d.picture, d.result.panels[p], 0.2, row, black)) << p;
    EXPECT_FALSE(seenNear(d.picture, d.result.panels[p], 0.4, row, black)) << p;
  }
}

// The colour at the centre of the cell of values (x, y).
Rgb cellColour(const Drawn& d, double x, double y) {
  // Reads a single pixel with no search around it: a grid value lies at the middle of its cell,
  // away from the neighbours' colours. Only the first panel is looked at.
  const Pixel p = pixelOf(d.result.panels[0], x, y);
  return d.picture.at(p.x, p.y);
}

TEST(SweepPicture, TheLyapunovMapIsCentredOnZeroWithSymmetricLimits) {
  // Three drive amplitudes across, two couplings up, in grid order (coupling fastest);
  // reversed, the highest amplitude comes first and still lies at the right.
  for (const bool reversed : {false, true}) {
    const SweepSettings settings = settingsFor(
        {reversed ? "drive-amplitude=1:0:3" : "drive-amplitude=0:1:3", "coupling=0:0.2:2"},
        {"lyapunov", "period"});
    // By amplitude 0, 0.5, 1 and coupling 0, 0.2.
    const double at[3][2] = {{-0.2, -0.1}, {0, 0.1}, {kNaN, 0.05}};
    std::vector<PointResult> results;
    for (int i = 0; i < 3; ++i) {
      // Turns the position in the grid into a row of `at`. Reversed, i = 0 is amplitude 1 and
      // takes row 2, so each amplitude keeps its values whichever way the axis runs, and the
      // checks below serve both directions.
      const int a = reversed ? 2 - i : i;
      for (int c = 0; c < 2; ++c) {
        results.push_back(std::isnan(at[a][c]) ? overflowed() : withLyapunov(at[a][c]));
      }
    }
    SweepPicture picture("map.png", settings);
    picture.add(0, results);
    const Drawn d = draw(picture);
    const std::string what = reversed ? "reversed" : "forward";
    // The most negative value is the scale's end; zero is its near-white centre.
    EXPECT_TRUE(testing::near(cellColour(d, 0, 0), Rgb{5, 48, 97}, 3)) << what;
    EXPECT_TRUE(testing::near(cellColour(d, 0.5, 0), Rgb{247, 247, 247}, 3)) << what;
    // The value -0.1, half way from the centre to the negative end at -0.2.
    const Rgb minusHalf = cellColour(d, 0, 0.2);
    EXPECT_GT(minusHalf.b, minusHalf.r + 40) << what;
    // Positive values are red, but +0.1 is only half way to the end: the limits are
    // symmetric about 0, not the data's own.
    const Rgb plusHalf = cellColour(d, 0.5, 0.2);
    const Rgb plusQuarter = cellColour(d, 1, 0.2);
    EXPECT_GT(plusHalf.r, plusHalf.b + 40) << what;
    EXPECT_GT(plusQuarter.r, plusQuarter.b + 20) << what;
    EXPECT_GT(plusQuarter.g, plusHalf.g + 20) << what;  // nearer the centre: lighter
    // The data run from -0.2 to 0.1. Were those the limits, 0.1 would get the end colour of the
    // positive side, the dark red refused here.
    EXPECT_FALSE(testing::near(plusHalf, Rgb{103, 0, 31}, 40)) << what;
    EXPECT_TRUE(testing::near(cellColour(d, 1, 0), kOverflowColour, 3)) << what;
    // Fatal, because the next lines read through the optional colour bar.
    ASSERT_TRUE(d.figure.panels[0].colourBar);
    // The larger size of the two data ends, 0.2, sets both limits, although no value reaches +0.2.
    EXPECT_EQ(d.figure.panels[0].colourBar->range.min, -0.2) << what;
    EXPECT_EQ(d.figure.panels[0].colourBar->range.max, 0.2) << what;
  }
}

TEST(SweepPicture, CategoricalMapsColourEachCellByItsCategory) {
  struct Case {
    const char* name;
    std::vector<std::string> measures;
    std::vector<PointResult> results;  // amplitude 0, 0.5, 1 across, coupling 0, 0.2 up
    std::vector<Rgb> colours;
    std::vector<std::string> swatches;  // the colour bar's names, from the top down
  };
  const Rgb oscillating = motionColour(MotionKind::Oscillating);
  const Rgb rotates = motionColour(MotionKind::Rotating);
  // The period case also asks for `range`, yet the map must show the period. Its bar names only
  // the periods that occur, each once although period 1 occurs twice, and then the two special
  // categories. The motion case has no overflow and so no swatch for it.
  const std::vector<Case> cases = {
      {"period",
       {"period", "range"},
       {withPeriod(1), withPeriod(2), withPeriod(0), overflowed(), withPeriod(32), withPeriod(1)},
       {periodColour(1), periodColour(2), kNoPeriodColour, kOverflowColour, periodColour(32),
        periodColour(1)},
       {"1", "2", "32", "none found", "overflowed"}},
      {"motion",
       {"range"},
       {rotating(true), rotating(false), rotating(false), rotating(false), rotating(true),
        rotating(true)},
       {rotates, oscillating, oscillating, oscillating, rotates, rotates},
       {"oscillating", "rotating"}},
  };
  for (const Case& c : cases) {
    SweepPicture picture("map.png",
                         settingsFor({"drive-amplitude=0:1:3", "coupling=0:0.2:2"}, c.measures));
    picture.add(0, c.results);
    const Drawn d = draw(picture);
    for (std::size_t i = 0; i < c.results.size(); ++i) {
      // Undoes the grid order, in which coupling runs fastest: the whole-number division i / 2
      // gives the amplitude's index and the remainder the coupling's. Cell 4 is amplitude 1,
      // coupling 0.
      const double amplitude = 0.5 * (i / 2), coupling = 0.2 * (i % 2);
      const Rgb seen = cellColour(d, amplitude, coupling);
      EXPECT_TRUE(testing::near(seen, c.colours[i], 3))
          << c.name << " cell " << i << ": " << seen.r << "," << seen.g << "," << seen.b;
    }
    std::vector<std::string> names;
    for (const Swatch& s : d.figure.panels[0].colourBar->swatches) names.push_back(s.name);
    // Compares the whole list, so an extra swatch or another order fails as well as a missing one.
    EXPECT_EQ(names, c.swatches) << c.name;
  }
}

TEST(SweepPicture, EveryCategoryHasAColourOfItsOwn) {
  std::vector<Rgb> colours = {kOverflowColour, kNoPeriodColour};
  // Period p goes to index p + 1, after the two special colours; a failure that names indices 3
  // and 9 is about periods 2 and 8.
  for (int p = 1; p <= 32; ++p) colours.push_back(periodColour(p));
  for (std::size_t a = 0; a < colours.size(); ++a) {
    for (std::size_t b = a + 1; b < colours.size(); ++b) {
      // The straight-line distance in red, green and blue. It must exceed 15, so that neighbouring
      // categories differ by more than the tolerance of 3 used when a cell's colour is checked.
      const double distance = std::hypot(colours[a].r - colours[b].r, colours[a].g - colours[b].g,
                                         colours[a].b - colours[b].b);
      EXPECT_GT(distance, 15) << a << " and " << b;
    }
  }
  // A tolerance of 0: period 0 is the very colour of none found.
  EXPECT_TRUE(testing::near(periodColour(0), kNoPeriodColour, 0));
}

TEST(SweepPicture, AnSvgKeepsItsAxisAndColourBarLabelsAsText) {
  struct Case {
    const char* name;
    SweepSettings settings;
    std::vector<PointResult> results;
    std::vector<std::string> texts;
  };
  std::vector<SectionRow> crossing = {{0, 0, 1, 0, 1, 0}};
  PointResult sectioned;
  sectioned.sections = crossing;
  SweepSettings friction = orbitSettings("drive-amplitude=0:1:3");
  // Changes a fixed parameter after the settings are made; the orbit case then expects it named in
  // the line that counts the overflowed points.
  friction.base[SweepValue::RightFriction] = 0.25f;
  const std::vector<Case> cases = {
      {"map",
       settingsFor({"drive-amplitude=0:1:2", "coupling=0:0.2:2"}, {"lyapunov"}),
       {withLyapunov(-0.1), withLyapunov(0.1), overflowed(), withLyapunov(0)},
       {"drive amplitude", "coupling", "largest Lyapunov exponent (1/time)", "overflowed",
        "Largest Lyapunov exponent over drive amplitude and coupling",
        "1 of 4 grid points overflowed (black)", "0.0"}},
      {"period map",
       settingsFor({"drive-frequency=0.5:1:2", "left-friction=0:0.5:2"}, {"period"}),
       {withPeriod(3), withPeriod(0), withPeriod(3), withPeriod(3)},
       {"drive frequency", "left friction", "period (drive periods)", "3", "none found"}},
      {"orbit",
       friction,
       {sectioned, overflowed(), sectioned},
       {"Orbit diagram against drive amplitude", "right angle at the section (rad)",
        "left angle at the section (rad)",
        "1 of 3 grid points overflowed (black marks); right friction 0.25"}},
      {"curves",
       settingsFor({"step-size=0.01:0.02:2"}, {"lyapunov", "period"}),
       {withLyapunov(0.1), withLyapunov(0.2)},
       {"step size", "largest Lyapunov exponent (1/time)",
        "period (drive periods, 0: none found)"}},
  };
  for (const Case& c : cases) {
    SweepPicture picture("p.svg", c.settings);
    picture.add(0, c.results);
    const RenderResult svg = renderFigure(picture.figure(), PictureFormat::Svg, {1600, 1000});
    ASSERT_EQ(svg.error, "") << c.name;
    // Each expected string must equal one whole text of the file. A label drawn as outlines, or
    // split into several texts, is not found.
    const std::vector<std::string> texts = testing::svgTexts(svg.bytes);
    for (const std::string& expected : c.texts) {
      EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end())
          << c.name << ": " << expected;
    }
    // The last seven characters are the closing tag and its newline, so a file cut short fails.
    EXPECT_EQ(svg.bytes.substr(svg.bytes.size() - 7), "</svg>\n") << c.name;
  }
}

struct JobRun {
  int status;
  std::string errors;
};

// Runs the sweep inside this process and hands back its status and all it said. The CSV always
// goes to sweep.csv in `dir`, while `plot` is a full path and may point elsewhere.
JobRun sweepWithPicture(const std::filesystem::path& dir, std::vector<std::string> vary,
                        std::vector<std::string> measures, const std::string& plot) {
  SweepOptions options;
  options.vary = std::move(vary);
  options.measures = std::move(measures);
  options.store = "40";
  options.threads = "2";
  options.output = (dir / "sweep.csv").string();
  options.plot = plot;
  std::ostringstream errors;
  const int status = runSweepJob(options, errors);
  return {status, errors.str()};
}

TEST(SweepPicture, ASweepRefusesAPictureItCannotDrawBeforeWritingAnything) {
  struct Case {
    std::vector<std::string> vary;
    std::vector<std::string> measures;
    std::string plot;
    std::string says;
  };
  // The first four cases fail on the name: "pictures.png/map" shows that the ending of a directory
  // does not count, and "sweep.csv" is the sweep's own output. The last two have good names but a
  // measure that does not suit the number of varied values.
  const std::vector<Case> cases = {
      {{"coupling=0:1:2"}, {"lyapunov"}, "map.gif", "must end in .png, .pdf or .svg"},
      {{"coupling=0:1:2"}, {"lyapunov"}, "map", "must end in .png, .pdf or .svg"},
      {{"coupling=0:1:2"}, {"lyapunov"}, "pictures.png/map", "must end in .png, .pdf or .svg"},
      {{"coupling=0:1:2"}, {"lyapunov"}, "sweep.csv", "must end in .png, .pdf or .svg"},
      {{"coupling=0:1:2"},
       {"range"},
       "curve.png",
       "one --vary draws section, lyapunov, period or spectrum"},
      {{"coupling=0:1:2", "drive-amplitude=0:1:2"},
       {"section"},
       "map.png",
       "two --vary maps lyapunov, period, range or spectrum"},
  };
  for (const Case& c : cases) {
    pendula::testing::TempDir dir;
    const JobRun run = sweepWithPicture(dir.path(), c.vary, c.measures, (dir / c.plot).string());
    EXPECT_EQ(run.status, 2) << c.plot;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    // Each case has a fresh directory, and it must stay empty: the refusal comes before even the
    // CSV is created.
    EXPECT_TRUE(pendula::testing::namesIn(dir.path()).empty()) << c.plot;
  }
}

TEST(SweepPicture, APictureThatCannotBeWrittenKeepsTheFileAndEndsWithStatusOne) {
  pendula::testing::TempDir dir;
  // The directory "missing" is never made. The name itself is a good one, so the sweep is not
  // refused with status 2 but runs, and fails only when the picture is written.
  const std::string plot = (dir / "missing" / "map.png").string();
  const JobRun run =
      sweepWithPicture(dir.path(), {"coupling=0:1:2", "drive-amplitude=0:1:2"}, {"lyapunov"}, plot);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("cannot write \"" + plot + "\""), std::string::npos) << run.errors;
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  // The finished results outlive the failed picture, and no partly written file is left beside
  // them.
  EXPECT_EQ(pendula::testing::namesIn(dir.path()), (std::vector<std::string>{"sweep.csv"}));
}

TEST(SweepPicture, ASweepDrawsItsPictureInEveryFormat) {
  struct Case {
    const char* name;
    const char* starts;
  };
  // Each format is known by its first bytes. In the PNG's text the escape ends after 89, as P is
  // no hexadecimal digit.
  for (const Case c :
       {Case{"map.png", "\x89PNG"}, Case{"map.pdf", "%PDF-"}, Case{"map.svg", "<?xml"}}) {
    pendula::testing::TempDir dir;
    const JobRun run = sweepWithPicture(dir.path(), {"coupling=0:1:2", "drive-amplitude=0:1:2"},
                                        {"lyapunov"}, (dir / c.name).string());
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string bytes = pendula::testing::readFile(dir / c.name);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the file begins with the text.
    EXPECT_EQ(bytes.rfind(c.starts, 0), 0u) << c.name;
    EXPECT_EQ(pendula::testing::namesIn(dir.path()),
              (std::vector<std::string>{c.name, "sweep.csv"}));
  }
}

TEST(SweepPicture, ASweepResumedFromItsCheckpointDrawsThePictureOfOneThatRanThrough) {
  pendula::testing::TempDir dir;
  const auto options = [&](const std::string& name) {
    SweepOptions o;
    o.vary = {"drive-amplitude=0:1.5:6", "coupling=0:0.3:4"};
    o.store = "200";
    o.measures = {"lyapunov"};
    o.output = (dir / (name + ".csv")).string();
    o.plot = (dir / (name + ".png")).string();
    o.threads = "2";
    // The grid has 6 * 4 = 24 points, so blocks of three give eight rounds and several places to
    // stop between.
    o.blockPoints = 3;
    return o;
  };
  std::ostringstream said;
  ASSERT_EQ(runSweepJob(options("whole"), said), 0) << said.str();

  SweepOptions stopped = options("resumed");
  stopped.checkpoint = (dir / "sweep.checkpoint").string();
  stopped.checkpointEvery = "0";
  // Raised after the third round, with 9 of 24 points done. The sweep must catch the signal and
  // return, since it runs in the test's own process.
  stopped.afterRound = [](std::int64_t done) {
    if (done == 9) std::raise(SIGINT);
  };
  ASSERT_EQ(runSweepJob(stopped, said), 128 + SIGINT) << said.str();
  // A stopped sweep leaves no picture, not even one of the points it has.
  EXPECT_FALSE(std::filesystem::exists(dir / "resumed.png"));
  // The same options, and so the same checkpoint, without the hook that raises the signal. The
  // first nine points now come from the checkpoint and must reach the picture as well as the new
  // ones.
  SweepOptions again = stopped;
  again.afterRound = nullptr;
  ASSERT_EQ(runSweepJob(again, said), 0) << said.str();
  // Compared inside EXPECT_TRUE, so a failure does not print two binary files. Equal bytes also
  // mean that nothing in the PNG depends on the output's name, which differs between the runs.
  EXPECT_TRUE(pendula::testing::readFile(dir / "resumed.png") ==
              pendula::testing::readFile(dir / "whole.png"));
}

}  // namespace
}  // namespace pendula::lab

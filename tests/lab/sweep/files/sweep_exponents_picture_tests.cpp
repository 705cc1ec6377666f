// The pictures of a sweep of the Lyapunov spectrum, drawn from results of a known shape:
// each exponent's curve in its own colour where its values are, the zero line, the
// dimension's curve, overflowed points marked; the map of the largest exponent as the
// Lyapunov exponent's map, the dimension's map on its sequential scale; and the choices
// that do not fit refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "lab/figure/plot_render.h"
#include "lab/plot/plot_picture_check.h"
#include "lab/sweep/files/sweep_colours.h"
#include "lab/sweep/files/sweep_picture.h"
#include "lab/sweep/sweep_job.h"

namespace pendula::lab {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

SweepSettings odeSettings(std::vector<std::string> vary, std::vector<std::string> measures) {
  SweepOptions options;
  options.model = "ode";
  options.vary = std::move(vary);
  options.measures = std::move(measures);
  options.output = "sweep.csv";
  options.threads = "1";
  return sweepSettingsFrom(options);
}

// A point of the spectrum (the largest exponent also as the lyapunov measure), or an
// overflowed one where the first exponent is NaN.
PointResult spectrumPoint(std::array<double, 4> exponents, double dimension) {
  PointResult r;
  if (std::isnan(exponents[0])) {
    r.overflowed = true;
    return r;
  }
  r.hasSpectrum = true;
  r.spectrum = exponents;
  r.kaplanYorke = dimension;
  r.lyapunov = exponents[0];
  return r;
}

struct Rendered {
  Figure figure;
  RenderResult png;
  testing::Picture picture;
};

Rendered render(const SweepPicture& sweepPicture) {
  Figure figure = sweepPicture.figure();
  RenderResult png = renderFigure(figure, PictureFormat::Png, {1600, 1000});
  EXPECT_EQ(png.error, "");
  testing::Picture picture(png.bytes);
  return {std::move(figure), std::move(png), std::move(picture)};
}

// Whether a pixel within `reach` of world point (x, y) is near `colour`.
bool seenNear(const Rendered& r, int panel, double x, double y, Rgb colour, int reach = 3) {
  const PanelFrame& frame = r.png.panels[panel];
  const int px = static_cast<int>(std::lround(testing::Mask::mapX(frame, x)));
  const int py = static_cast<int>(std::lround(testing::Mask::mapY(frame, y)));
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      if (testing::near(r.picture.at(px + dx, py + dy), colour, 30)) return true;
    }
  }
  return false;
}

std::vector<std::string> svgTextsOf(const SweepPicture& picture) {
  const RenderResult svg = renderFigure(picture.figure(), PictureFormat::Svg, {1600, 1000});
  EXPECT_EQ(svg.error, "");
  return testing::svgTexts(svg.bytes);
}

TEST(SweepExponentsPicture, EachExponentIsACurveOfItsColourOverTheZeroLineBesideTheDimension) {
  const SweepSettings settings = odeSettings({"coupling=0:0.4:5"}, {"spectrum"});
  // Coupling 0, 0.1 ... 0.4; the third point overflowed. Sums -1 as friction 0.5 + 0.5
  // would give; exponents far apart so that each curve has its own place.
  const std::vector<std::array<double, 4>> exponents = {{0.0, -0.2, -0.3, -0.5},
                                                        {0.3, 0.0, -0.5, -0.8},
                                                        {kNaN, kNaN, kNaN, kNaN},
                                                        {0.3, 0.0, -0.5, -0.8},
                                                        {0.0, -0.2, -0.3, -0.5}};
  const std::vector<double> dimensions = {1, 2.6, kNaN, 2.6, 1};
  std::vector<PointResult> results;
  for (std::size_t i = 0; i < exponents.size(); ++i) {
    results.push_back(spectrumPoint(exponents[i], dimensions[i]));
  }
  SweepPicture picture("spectrum.png", settings);
  picture.add(0, results);
  const Rendered r = render(picture);
  ASSERT_EQ(r.figure.panels.size(), 2u);
  const Panel& curves = r.figure.panels[0];
  std::vector<std::string> labels;
  std::vector<Rgb> colours;
  for (const PointSeries& s : curves.points) {
    if (s.label.empty()) continue;
    labels.push_back(s.label);
    colours.push_back(rgbOf(s.colour));
  }
  ASSERT_EQ(labels, (std::vector<std::string>{"λ1", "λ2", "λ3", "λ4"}));
  for (std::size_t a = 0; a < 4; ++a) {
    for (std::size_t b = a + 1; b < 4; ++b) {
      EXPECT_GT(std::hypot(colours[a].r - colours[b].r, colours[a].g - colours[b].g,
                           colours[a].b - colours[b].b),
                60)
          << labels[a] << " and " << labels[b];
    }
  }
  // Each exponent in its colour at its values; none at the overflowed point, whose
  // neighbours are not joined across it.
  for (std::size_t i = 0; i < exponents.size(); ++i) {
    for (int k = 0; k < 4; ++k) {
      if (std::isnan(exponents[i][k])) continue;
      EXPECT_TRUE(seenNear(r, 0, 0.1 * i, exponents[i][k], colours[k]))
          << labels[k] << " at point " << i;
    }
  }
  for (int k = 0; k < 4; ++k) {
    EXPECT_FALSE(seenNear(r, 0, 0.2, exponents[1][k], colours[k], 6)) << labels[k];
  }
  // The zero line runs dashed across the panel: black pixels at 0 between the points
  // where no exponent comes near it, not everywhere along it.
  int black = 0, along = 0;
  for (double x = 0.21; x < 0.28; x += 0.002, ++along) {
    black += seenNear(r, 0, x, 0, Rgb{0, 0, 0}, 1);
  }
  EXPECT_GT(black, along / 4);
  EXPECT_LT(black, along);
  // The dimension, and the overflow marks under both panels.
  for (std::size_t i = 0; i < dimensions.size(); ++i) {
    if (std::isnan(dimensions[i])) continue;
    EXPECT_TRUE(seenNear(r, 1, 0.1 * i, dimensions[i], rgbOf(DataColour::Blue))) << i;
  }
  for (int p = 0; p < 2; ++p) {
    const PointSeries& marks = r.figure.panels[p].points.back();
    ASSERT_EQ(marks.colour, DataColour::Black) << p;
    ASSERT_EQ(marks.x, (std::vector<float>{0.2f, 0.2f})) << p;
    EXPECT_TRUE(seenNear(r, p, 0.2, (marks.y[0] + marks.y[1]) / 2, Rgb{0, 0, 0})) << p;
  }
  const std::vector<std::string> texts = svgTextsOf(picture);
  for (const std::string expected :
       {"Lyapunov spectrum against coupling",
        "1 of 5 grid points overflowed (black marks); ode model", "Lyapunov exponents (1/time)",
        "Kaplan-Yorke dimension", "λ1", "λ4"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
  }
}

TEST(SweepExponentsPicture, TheDimensionAloneAndTheExponentsWithinLimitsWhenChosen) {
  const SweepSettings settings = odeSettings({"coupling=0:0.4:3"}, {"spectrum"});
  const std::vector<PointResult> results = {spectrumPoint({0.1, 0, -0.4, -0.7}, 2.25),
                                            spectrumPoint({0, -0.1, -0.3, -0.6}, 1),
                                            spectrumPoint({0.2, 0, -0.5, -0.7}, 2.4)};
  SweepPictureChoice dimension;
  dimension.measure = "kaplan-yorke";
  SweepPicture alone("d.png", settings, dimension);
  alone.add(0, results);
  const Figure only = alone.figure();
  ASSERT_EQ(only.panels.size(), 1u);
  EXPECT_EQ(only.title, "Kaplan-Yorke dimension against coupling");
  ASSERT_EQ(only.panels[0].points.size(), 1u);
  EXPECT_EQ(only.panels[0].points[0].y, (std::vector<float>{2.25f, 1, 2.4f}));

  SweepPictureChoice limited;
  limited.limits = AxisRange{-2, 1};
  SweepPicture within("s.png", settings, limited);
  within.add(0, results);
  const Figure figure = within.figure();
  ASSERT_EQ(figure.panels.size(), 2u);
  EXPECT_EQ(figure.panels[0].yRange->min, -2);
  EXPECT_EQ(figure.panels[0].yRange->max, 1);
}

// The colour at the centre of the cell of values (x, y) of a single-panel picture.
Rgb cellColour(const Rendered& r, double x, double y) {
  const PanelFrame& frame = r.png.panels[0];
  return r.picture.at(static_cast<int>(std::lround(testing::Mask::mapX(frame, x))),
                      static_cast<int>(std::lround(testing::Mask::mapY(frame, y))));
}

TEST(SweepExponentsPicture, TwoValuesMapTheLargestExponentOrTheDimension) {
  const std::vector<std::string> vary = {"drive-amplitude=0:1:3", "coupling=0:0.2:2"};
  // By amplitude 0, 0.5, 1 (across) and coupling 0, 0.2 (up), in grid order.
  const std::vector<PointResult> results = {
      spectrumPoint({-0.2, -0.3, -0.5, -0.6}, 0),   spectrumPoint({0, -0.2, -0.3, -0.5}, 1),
      spectrumPoint({0.1, 0, -0.4, -0.7}, 2.25),    spectrumPoint({kNaN}, 0),
      spectrumPoint({0.2, 0.1, -0.5, -0.8}, 3.375), spectrumPoint({0.05, 0, -0.3, -0.75}, 2)};

  // The largest exponent's map is the Lyapunov exponent's map of the same values, to the
  // byte, whether chosen or drawn when the spectrum is all that was measured.
  const SweepSettings both = odeSettings(vary, {"lyapunov", "spectrum"});
  SweepPictureChoice lyapunov, spectrum;
  lyapunov.measure = "lyapunov";
  spectrum.measure = "spectrum";
  SweepPicture ofLyapunov("l.png", both, lyapunov), chosen("s.png", both, spectrum);
  SweepPicture alone("a.png", odeSettings(vary, {"spectrum"}));
  for (SweepPicture* p : {&ofLyapunov, &chosen, &alone}) p->add(0, results);
  const RenderResult expected = renderFigure(ofLyapunov.figure(), PictureFormat::Png, {800, 600});
  EXPECT_TRUE(renderFigure(chosen.figure(), PictureFormat::Png, {800, 600}).bytes ==
              expected.bytes);
  EXPECT_TRUE(renderFigure(alone.figure(), PictureFormat::Png, {800, 600}).bytes == expected.bytes);

  SweepPictureChoice dimension;
  dimension.measure = "kaplan-yorke";
  SweepPicture map("d.png", odeSettings(vary, {"spectrum"}), dimension);
  map.add(0, results);
  const Rendered r = render(map);
  for (std::size_t i = 0; i < results.size(); ++i) {
    const double amplitude = 0.5 * (i / 2), coupling = 0.2 * (i % 2);
    const Rgb want =
        results[i].overflowed ? kOverflowColour : sequentialColour(results[i].kaplanYorke / 4);
    const Rgb seen = cellColour(r, amplitude, coupling);
    EXPECT_TRUE(testing::near(seen, want, 3))
        << "cell " << i << ": " << seen.r << "," << seen.g << "," << seen.b;
  }
  ASSERT_TRUE(r.figure.panels[0].colourBar);
  const ColourBar& bar = *r.figure.panels[0].colourBar;
  EXPECT_EQ(bar.range.min, 0);
  EXPECT_EQ(bar.range.max, 4);
  EXPECT_EQ(bar.label, "Kaplan-Yorke dimension");
  ASSERT_EQ(bar.swatches.size(), 1u);
  EXPECT_EQ(bar.swatches[0].name, "overflowed");
  EXPECT_EQ(r.figure.title, "Kaplan-Yorke dimension over drive amplitude and coupling");
}

TEST(SweepExponentsPicture, TheSequentialScaleGrowsLighterFromZeroToFour) {
  double last = -1;
  for (int step = 0; step <= 40; ++step) {
    const Rgb c = sequentialColour(step / 40.0);
    const double lightness = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    EXPECT_GT(lightness, last) << step;
    last = lightness;
  }
  EXPECT_TRUE(testing::near(sequentialColour(-1), sequentialColour(0), 0));
  EXPECT_TRUE(testing::near(sequentialColour(2), sequentialColour(1), 0));
}

TEST(SweepExponentsPicture, ChoicesThatDoNotFitAreRefusedInOneLine) {
  struct Case {
    const char* what;
    std::vector<std::string> vary;
    std::vector<std::string> measures;
    std::string measure;
    std::optional<AxisRange> limits;
    const char* says;
  };
  const std::vector<std::string> one = {"coupling=0:0.4:3"};
  const std::vector<std::string> two = {"coupling=0:0.4:3", "drive-amplitude=0:1:2"};
  const std::vector<Case> cases = {
      {"the dimension without the spectrum",
       one,
       {"lyapunov"},
       "kaplan-yorke",
       {},
       "the sweep did not measure the spectrum"},
      {"the spectrum without it",
       two,
       {"lyapunov"},
       "spectrum",
       {},
       "the sweep did not measure spectrum"},
      {"limits of the dimension's curve",
       one,
       {"spectrum"},
       "kaplan-yorke",
       AxisRange{0, 1},
       "limits are of the Lyapunov exponent's scale"},
      {"limits of the dimension's map",
       two,
       {"spectrum"},
       "kaplan-yorke",
       AxisRange{0, 1},
       "limits are of the Lyapunov exponent's scale"},
      {"an unknown measure",
       one,
       {"spectrum"},
       "lambda",
       {},
       "--measure takes section, lyapunov, period, range, spectrum or kaplan-yorke, not "
       "\"lambda\""},
  };
  for (const Case& c : cases) {
    SweepPictureChoice choice;
    choice.measure = c.measure;
    choice.limits = c.limits;
    try {
      SweepPicture picture("p.png", odeSettings(c.vary, c.measures), choice);
      ADD_FAILURE() << c.what << ": drawn";
    } catch (const SweepUsageError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(c.says), std::string::npos) << c.what << ": " << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << c.what;
    }
  }
}

}  // namespace
}  // namespace pendula::lab

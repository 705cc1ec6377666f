// Tests of the emulated screen: window mapping, exact raster pixels, colours,
// clipping, the text rules (zones, wrapping, scrolling), errors and the text dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "services/runtime/errors.h"
#include "services/screen/screen.h"
#include "test_support.h"

namespace pendula {
namespace {

using Pixels = std::vector<std::pair<int, int>>;

using testing::errorOf;

// Drives one emulated screen through its public calls and checks the result by reading back
// pixels, character cells, the cursor and mapped coordinates. gtest builds a new fixture for each
// test, so a test begins in the startup text mode, and those that draw must choose a graphics mode
// first. Setting a mode also wipes the picture and drops window and viewport, which is why tests
// call it again midway to get a blank screen. The helpers turn the frame into pixel lists, bounds
// or a glyph comparison, with 0 as the background.
class ScreenTest : public ::testing::Test {
 protected:
  // Built on the same font set that cellShows reads, so a printed cell is compared with the very
  // glyph it should have been drawn from.
  Screen screen{testing::testFonts()};

  // Every non-zero pixel, as (x, y), in row-major order.
  Pixels litPixels() const {
    Pixels lit;
    for (int y = 0; y < screen.height(); ++y) {
      for (int x = 0; x < screen.width(); ++x) {
        if (screen.pixel(x, y) != 0) lit.emplace_back(x, y);
      }
    }
    return lit;
  }

  // Works on a copy and puts y before x in the key, which gives the row-major order litPixels
  // already has. Expected lists may therefore be written in any order once they pass through here.
  static Pixels sorted(Pixels pixels) {
    std::sort(pixels.begin(), pixels.end(), [](auto a, auto b) {
      return std::pair(a.second, a.first) < std::pair(b.second, b.first);
    });
    return pixels;
  }

  // The smallest box holding every lit pixel: left, top, right, bottom.
  std::vector<int> litBounds() const {
    const Pixels lit = litPixels();
    // Starts inverted, so the first lit pixel replaces all four values. A blank screen returns
    // {width, height, -1, -1}, which no real box can equal.
    std::vector<int> bounds{screen.width(), screen.height(), -1, -1};
    for (auto [x, y] : lit) {
      bounds[0] = std::min(bounds[0], x);
      bounds[1] = std::min(bounds[1], y);
      bounds[2] = std::max(bounds[2], x);
      bounds[3] = std::max(bounds[3], y);
    }
    return bounds;
  }

  // True when the pixels of text cell (row, column) show glyph `code` of the mode.
  bool cellShows(int row, int column, std::uint8_t code) const {
    // Rows and columns count from 1, as in the cursor calls. A match needs lit glyph bits in
    // exactly the text colour and the other bits at 0, so leftover graphics inside the cell make
    // it fail.
    const ModeInfo& mode = screen.modeInfo();
    const std::uint8_t* glyph = testing::testFonts().forHeight(mode.cellHeight).glyph(code);
    for (int r = 0; r < mode.cellHeight; ++r) {
      const int y = (row - 1) * mode.cellHeight + r;
      // The last text row can be cut by the screen edge: in Hercules mode row 25 starts at y = 24
      // * 14 = 336 and the screen ends at 348, so just 12 of its 14 rows can be read.
      if (y >= mode.height) break;
      // Covers the eight font columns only. The ninth pixel column of a Hercules cell is not
      // compared here; it has its own test.
      for (int bit = 0; bit < 8; ++bit) {
        const int x = (column - 1) * mode.cellWidth + bit;
        // The top bit is the leftmost pixel: bit 0 of the loop tests 0x80, bit 7 tests 0x01.
        const bool set = glyph[r] & (0x80 >> bit);
        if (screen.pixel(x, y) != (set ? mode.textColour : 0)) return false;
      }
    }
    return true;
  }
};

// ---- window mapping ----

struct MappingCase {
  // Window coordinates go in, absolute screen pixels come out, so the expected values include the
  // viewport's offset (22 rows in the cases below).
  float x;
  float y;
  int pixelX;
  int pixelY;
};

TEST_F(ScreenTest, WindowMapsCornersAndMidpointsOntoTheViewportWithTiesToEven) {
  screen.setScreenMode(kModeVga);
  // This gives W - 1 = 639 and H - 1 = 436 against a window of 400 by 200 units. Window y grows
  // upwards: y = 50 maps to 22 + (150 - 50) * 436 / 200 = 240.
  screen.setViewport(0, 22, 639, 458);
  screen.setWindow(-100, -50, 300, 150);
  const MappingCase cases[] = {
      {-100, 150, 0, 22},            // top left corner
      {300, -50, 639, 458},          // bottom right corner
      {100, 50, 320, 240},           // x: 200 * 639 / 400 = 319.5, the tie goes to 320
      {200, 58.023f, 479, 22 + 201}  // 479.25 and 200.51,
  };
  for (const auto& c : cases) {
    EXPECT_EQ(screen.mapX(c.x), c.pixelX) << "x " << c.x;
    EXPECT_EQ(screen.mapY(c.y), c.pixelY) << "y " << c.y;
  }
  // Corners given in the other order are sorted.
  screen.setWindow(300, 150, -100, -50);
  // Had the order been kept, x = -100 would land on the right edge, 639, and y = -50 at the top,
  // 22.
  EXPECT_EQ(screen.mapX(-100), 0);
  EXPECT_EQ(screen.mapY(-50), 458);
}

TEST_F(ScreenTest, TiesRoundToTheEvenPixelBothWays) {
  // The two ties 0.5 and 1.5 are needed together: rounding halves up would give 1 and 2, halves
  // down 0 and 1, and only ties to even gives 0 and 2.
  screen.setScreenMode(kModeVga);
  screen.setViewport(10, 20, 12, 22);  // 3 x 3 pixels: W - 1 = H - 1 = 2
  screen.setWindow(0, 0, 4, 4);
  EXPECT_EQ(screen.mapX(1), 10);  // 0.5 -> 0
  EXPECT_EQ(screen.mapX(3), 12);  // 1.5 -> 2
  EXPECT_EQ(screen.mapY(3), 20);  // (4 - 3) * 2 / 4 = 0.5 -> 0
  EXPECT_EQ(screen.mapY(1), 22);  // 1.5 -> 2
}

TEST_F(ScreenTest, WindowFollowsViewportChangesAndModeChangesDropIt) {
  screen.setScreenMode(kModeVga);
  screen.setWindow(0, 0, 100, 100);
  EXPECT_EQ(screen.mapX(100), 639);
  EXPECT_EQ(screen.mapY(0), 479);
  // The window is not set again after this call. Its 100 units must be spread over the new 100
  // pixels at once, so x = 100 moves from 639 to 199.
  screen.setViewport(100, 50, 199, 149);
  EXPECT_EQ(screen.mapX(100), 199);
  EXPECT_EQ(screen.mapY(0), 149);
  EXPECT_EQ(screen.mapX(0), 100);
  screen.resetViewport();
  EXPECT_EQ(screen.mapX(100), 639);

  // Without a window, coordinates are viewport pixels, rounded to even.
  screen.setScreenMode(kModeVga);
  screen.setViewport(100, 50, 199, 149);
  // The left edge is added after rounding: 10.5 becomes 10 and 11.5 becomes 12, then 100 is added.
  // Without a window y grows downwards, so y = 3 is simply 50 + 3.
  EXPECT_EQ(screen.mapX(10.5f), 110);
  EXPECT_EQ(screen.mapX(11.5f), 112);
  EXPECT_EQ(screen.mapY(3), 53);
}

// ---- exact pixels ----

TEST_F(ScreenTest, LineHasTheBresenhamPixelsInEitherDirection) {
  screen.setScreenMode(kModeVga);
  // The slope is one half, so columns 1 and 3 fall on ties (0.5 and 1.5) and both take the lower
  // pixel on the screen, y = 1 and y = 2. The reversed line must settle these ties the same way.
  const Pixels expected{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}};
  screen.drawLine({0, 0}, {4, 2}, 15);
  EXPECT_EQ(sorted(litPixels()), expected);
  // Colour 0 has to erase every pixel of the line; the reversed line is then checked on an empty
  // screen rather than on top of the first one.
  screen.drawLine({0, 0}, {4, 2}, 0);
  EXPECT_TRUE(litPixels().empty());
  screen.drawLine({4, 2}, {0, 0}, 15);
  EXPECT_EQ(sorted(litPixels()), expected);

  // A steep line steps along y.
  screen.setScreenMode(kModeVga);
  screen.drawLine({10, 10}, {11, 13}, 9);
  // Each row takes the nearer column: x is 10.33 in row 11 and 10.67 in row 12, giving 10 and 11.
  EXPECT_EQ(sorted(litPixels()), (Pixels{{10, 10}, {10, 11}, {11, 12}, {11, 13}}));
  EXPECT_EQ(screen.pixel(10, 10), 9);
}

TEST_F(ScreenTest, BoxAndFilledBox) {
  screen.setScreenMode(kModeVga);
  // The corners come bottom right first, so the box also has to sort them. A 4 by 3 outline has 12
  // - 2 = 10 pixels; the two inside it are what the filled box adds and the erase below removes.
  screen.drawLine({13, 12}, {10, 10}, 12, LineShape::Box);
  EXPECT_EQ(sorted(litPixels()), (Pixels{{10, 10},
                                         {11, 10},
                                         {12, 10},
                                         {13, 10},
                                         {10, 11},
                                         {13, 11},
                                         {10, 12},
                                         {11, 12},
                                         {12, 12},
                                         {13, 12}}));
  screen.drawLine({10, 10}, {13, 12}, 12, LineShape::FilledBox);
  EXPECT_EQ(litPixels().size(), 12u);
  EXPECT_EQ(litBounds(), (std::vector<int>{10, 10, 13, 12}));
  screen.drawLine({11, 11}, {12, 11}, 0, LineShape::FilledBox);
  EXPECT_EQ(litPixels().size(), 10u);
}

// The radius given to a circle is horizontal; the vertical one depends on the mode's pixel shape
// and is the number of rows expected for a radius of 8 columns.
struct CircleCase {
  int mode;
  int verticalRadius;
};

TEST_F(ScreenTest, CircleReachesItsRadiiAndIsSymmetric) {
  // Radius 8 pixels: vertical radius 8 * factor / 256, rounded.
  const CircleCase cases[] = {{kModeVga, 8}, {kModeEga, 6}, {kModeCga, 3}, {kModeHercules, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    // Also removes the previous mode's circle, so the bounds belong to this one alone.
    screen.setScreenMode(c.mode);
    screen.drawCircle({100, 100}, 8, 12);
    EXPECT_EQ(litBounds(),
              (std::vector<int>{92, 100 - c.verticalRadius, 108, 100 + c.verticalRadius}));
    for (auto [x, y] : {std::pair{108, 100},
                        {92, 100},
                        {100, 100 - c.verticalRadius},
                        {100, 100 + c.verticalRadius}}) {
      EXPECT_NE(screen.pixel(x, y), 0) << x << "," << y;
    }
    EXPECT_EQ(screen.pixel(100, 100), 0);
    for (auto [x, y] : litPixels()) {
      // Reflects the pixel about the centre (100, 100): x = 92 pairs with 200 - 92 = 108. Checking
      // both axes for every lit pixel covers all four quadrants.
      EXPECT_NE(screen.pixel(200 - x, y), 0);
      EXPECT_NE(screen.pixel(x, 200 - y), 0);
    }
  }
}

TEST_F(ScreenTest, CircleQuadrantHasThePixelsNearestTheCurve) {
  // One quadrant as offsets (right, up) from the centre: on the flat part each column,
  // on the steep part each row takes the pixel nearest the true curve (mode 12:
  // column 3 has y = 7.42, column 5 has 6.24; mode 9, radii 8 and 6: column 4 has
  // y = 5.20, row 4 has x = 5.96, row 3 has 6.93).
  const std::pair<int, Pixels> cases[] = {
      {kModeVga,
       {{0, 8},
        {1, 8},
        {2, 8},
        {3, 7},
        {4, 7},
        {5, 6},
        {6, 5},
        {7, 4},
        {7, 3},
        {8, 2},
        {8, 1},
        {8, 0}}},
      {kModeEga,
       {{0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 5}, {5, 5}, {6, 4}, {7, 3}, {8, 2}, {8, 1}, {8, 0}}},
  };
  for (const auto& [mode, quadrant] : cases) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    screen.setScreenMode(mode);
    screen.drawCircle({100, 100}, 8, 15);
    Pixels lit;
    for (auto [x, y] : litPixels()) {
      // Screen y grows downwards, so the upper right quadrant has y <= 100 and the upward offset
      // is 100 - y. Pixels on both axes belong to it.
      if (x >= 100 && y <= 100) lit.emplace_back(x - 100, 100 - y);
    }
    // Both lists get the same plain pair order, so the comparison depends on which pixels are lit
    // and not on how the table is written.
    std::sort(lit.begin(), lit.end());
    Pixels expected = quadrant;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lit, expected);
  }
}

TEST_F(ScreenTest, CircleOutlineLiesOnTheCircleAndIsClosed) {
  screen.setScreenMode(kModeVga);
  screen.drawCircle({100, 100}, 8, 15);
  for (auto [x, y] : litPixels()) {
    const double distance = std::hypot(x - 100, y - 100);
    // Distance is measured to the true radius, not to a neighbouring pixel. Offset (3, 7), for
    // example, lies at 7.62 and is 0.38 away, while a pixel one step inside or outside on an axis
    // would be off by 1.
    EXPECT_LT(std::abs(distance - 8), 0.75) << x << "," << y;
    // Every outline pixel touches at least two others (no gaps).
    int neighbours = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        // The pixel itself is left out, since it is lit and would count as its own neighbour.
        // Diagonal contact counts as touching.
        if ((dx != 0 || dy != 0) && screen.pixel(x + dx, y + dy) != 0) ++neighbours;
      }
    }
    EXPECT_GE(neighbours, 2) << x << "," << y;
  }
}

TEST_F(ScreenTest, CircleRadiusIsInWindowXUnits) {
  // The bob of the simulation screen: radius 5 units of a 400-unit window on 640
  // columns is 5 * 639 / 400 = 7.99 pixels, so 8.
  screen.setScreenMode(kModeVga);
  screen.setViewport(0, 22, 639, 458);
  screen.setWindow(-100, -50, 300, 150);
  screen.drawCircle({100, 50}, 5, 12);
  // The centre maps to (320, 240), and the box reaches 8 pixels each way. The vertical extent
  // comes from x units too: scaling 5 units by the window's y factor, 436 / 200, would give about
  // 11 rows.
  EXPECT_EQ(litBounds(), (std::vector<int>{312, 232, 328, 248}));
}

TEST_F(ScreenTest, PointTakesTheTextColour) {
  screen.setScreenMode(kModeEga);
  // No colour is passed, so the pixel value shows the mode's own default: 15 with sixteen colours,
  // 1 with two.
  screen.plotPoint({3, 4});
  EXPECT_EQ(screen.pixel(3, 4), 15);
  screen.setScreenMode(kModeCga);
  screen.plotPoint({3, 4});
  EXPECT_EQ(screen.pixel(3, 4), 1);
  EXPECT_EQ(litPixels().size(), 1u);
}

// ---- colours ----

TEST_F(ScreenTest, TwoColourModesDrawEveryColourInTheForeground) {
  for (int mode : {kModeCga, kModeHercules}) {
    screen.setScreenMode(mode);
    for (int colour : {1, 9, 12, 13, 15, 200}) {
      // A line whose ends coincide must still light its one pixel; the colour tests use it to set
      // a single point.
      screen.drawLine({5, 5}, {5, 5}, colour);
      EXPECT_EQ(screen.pixel(5, 5), 1) << "colour " << colour;
    }
    screen.drawLine({5, 5}, {5, 5}, 0);
    EXPECT_EQ(screen.pixel(5, 5), 0);
    EXPECT_EQ(screen.rgb(1), 0xFFFFFFu);
    EXPECT_EQ(screen.rgb(0), 0x000000u);
  }
}

TEST_F(ScreenTest, SixteenColourModesKeepColoursAndCapAbove15) {
  screen.setScreenMode(kModeVga);
  screen.drawLine({1, 1}, {1, 1}, 13);
  // Values above 15 are limited rather than wrapped: 99 becomes 15, where taking the low four bits
  // would give 3.
  screen.drawLine({2, 1}, {2, 1}, 99);
  EXPECT_EQ(screen.pixel(1, 1), 13);
  EXPECT_EQ(screen.pixel(2, 1), 15);
  EXPECT_EQ(screen.rgb(0), 0x000000u);
  EXPECT_EQ(screen.rgb(1), 0x0000AAu);
  // Colour 6 breaks the regular pattern of the palette: its green is halved to 55, where the other
  // dark colours use AA for a component that is on.
  EXPECT_EQ(screen.rgb(6), 0xAA5500u);
  EXPECT_EQ(screen.rgb(9), 0x5555FFu);
  EXPECT_EQ(screen.rgb(12), 0xFF5555u);
  EXPECT_EQ(screen.rgb(15), 0xFFFFFFu);
  // Only the upper end is limited. A negative colour is refused with error 5 instead of being
  // drawn as 0.
  EXPECT_EQ(errorOf([&] { screen.drawLine({1, 1}, {2, 2}, -1); }), 5);
}

// ---- clipping ----

TEST_F(ScreenTest, DrawingIsClippedToTheViewport) {
  screen.setScreenMode(kModeVga);
  screen.setViewport(100, 100, 110, 105);
  // Without a window, coordinates count from the viewport's top-left pixel.
  screen.drawLine({-50, 2}, {500, 2}, 15);
  // Viewport row 2 is screen row 102, and columns 100 to 110 inclusive make 11 pixels. The filled
  // box then covers 11 * 6 because rows 100 to 105 are also inclusive.
  EXPECT_EQ(litBounds(), (std::vector<int>{100, 102, 110, 102}));
  EXPECT_EQ(litPixels().size(), 11u);
  screen.drawLine({-1000, -1000}, {1000, 1000}, 15, LineShape::FilledBox);
  EXPECT_EQ(litPixels().size(), 11u * 6u);
  EXPECT_EQ(litBounds(), (std::vector<int>{100, 100, 110, 105}));
  // Empties the viewport, so the pixels read next can only come from the circle.
  screen.drawLine({-1000, -1000}, {1000, 1000}, 0, LineShape::FilledBox);

  // A circle around the viewport's corner keeps only its part inside.
  screen.drawCircle({0, 0}, 4, 15);
  for (auto [x, y] : litPixels()) {
    EXPECT_GE(x, 100);
    EXPECT_GE(y, 100);
  }
  EXPECT_NE(screen.pixel(104, 100), 0);
  EXPECT_NE(screen.pixel(100, 104), 0);
}

TEST_F(ScreenTest, ClippedLineKeepsThePixelsOfTheWholeLine) {
  screen.setScreenMode(kModeVga);
  screen.drawLine({0, 0}, {300, 7}, 15);
  const Pixels whole = litPixels();
  screen.setScreenMode(kModeVga);
  // Coordinates now count from x = 100, so the second line starts at -100 and ends at 200 to cover
  // the same screen pixels, 0 to 300. Clipping must not restart the line at the viewport's edge:
  // the columns where y steps would shift.
  screen.setViewport(100, 0, 200, 479);
  screen.drawLine({-100, 0}, {200, 7}, 15);
  Pixels expected;
  for (auto [x, y] : whole) {
    if (x >= 100 && x <= 200) expected.emplace_back(x, y);
  }
  // Both sides come from litPixels and are already in row-major order, so no sorting is needed.
  EXPECT_EQ(litPixels(), expected);
}

TEST_F(ScreenTest, HugeAndInvalidCoordinatesAreHarmless) {
  screen.setScreenMode(kModeVga);
  // Finite, but close to the largest float: the distance from -huge to huge overflows float, and a
  // direct conversion to int is out of range.
  const float huge = 3e38f;
  const float nan = std::nanf("");
  screen.drawLine({-huge, 10}, {huge, 10}, 15);
  EXPECT_EQ(screen.pixel(0, 10), 15);
  EXPECT_EQ(screen.pixel(639, 10), 15);
  // From here to the point, the calls have no expected picture. They must return without throwing
  // and leave the row drawn above lit.
  screen.drawLine({nan, 0}, {10, 10}, 15);
  screen.drawLine({-huge, -huge}, {huge, huge}, 15, LineShape::Box);
  screen.drawCircle({320, 240}, huge, 15);
  screen.drawCircle({320, 240}, nan, 15);
  screen.drawCircle({320, 240}, 1e6f, 15);
  screen.plotPoint({nan, nan});
  EXPECT_EQ(screen.pixel(0, 10), 15);
  // Off-screen values must keep their side: far right stays beyond 639 and far up stays below 0,
  // with no wrap to the opposite sign.
  EXPECT_GT(screen.mapX(huge), 639);
  EXPECT_LT(screen.mapY(-huge), 0);

  // A circle far larger than the screen still shows the arc that crosses it.
  screen.setScreenMode(kModeVga);
  // The top of this circle is at 20240 - 20000 = 240, right at the screen's middle. The dark
  // pixels above and below show that the arc is one pixel thick there.
  screen.drawCircle({320, 20240}, 20000, 15);
  EXPECT_NE(screen.pixel(320, 240), 0);
  EXPECT_EQ(screen.pixel(320, 241), 0);
  EXPECT_EQ(screen.pixel(320, 239), 0);
  // The window is tiny but not flat, so it is accepted. One unit becomes about 6e32 pixels, which
  // makes even a radius of 1 far too large for an int; the two calls only have to return.
  screen.setWindow(0, 0, 1e-30f, 1e-30f);
  screen.drawLine({0, 0}, {huge, huge}, 12);
  screen.drawCircle({0, 0}, 1, 12);
}

// ---- text ----

TEST_F(ScreenTest, PrintingDrawsTheGlyphOpaqueAndRecordsTheCode) {
  // These modes differ in cell height, and Hercules also in cell width, so the glyph must come
  // from the matching font and land at the mode's own cell origin.
  for (int mode : {kModeVga, kModeEga, kModeCga, kModeHercules, kStartupTextMode}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    screen.setScreenMode(mode);
    screen.moveCursor(3, 5);
    screen.printItem("A");
    EXPECT_EQ(screen.cell(3, 5), 'A');
    EXPECT_TRUE(cellShows(3, 5, 'A'));
    EXPECT_EQ(screen.cursorColumn(), 6);
  }
}

TEST_F(ScreenTest, PrintingOverGraphicsPaintsTheWholeCell) {
  screen.setScreenMode(kModeVga);
  // Fills exactly the first 8 by 16 cell. The space printed over it has no ink, so an empty screen
  // afterwards proves that unset glyph bits are written as background too.
  screen.drawLine({0, 0}, {7, 15}, 12, LineShape::FilledBox);
  screen.printItem(" ");
  EXPECT_TRUE(litPixels().empty());
}

TEST_F(ScreenTest, HerculesNinthColumnRepeatsOnlyForLineDrawingCodes) {
  // The string below is split after \xC4 because a hex escape takes all hex digits that follow it
  // and would swallow the A. The five cells start at x = 0, 9, 18, 27 and 36, so their ninth
  // columns are 8, 17, 26, 35 and 44.
  screen.setScreenMode(kModeHercules);
  // Cells of 9 pixels: a horizontal line (0xC4), a letter, a full block (0xDB), and a
  // shade (0xB1) and an omega (0xEA), both with their eighth column lit on some rows.
  screen.printItem(
      "\xC4"
      "A\xDB\xB1\xEA");
  // Makes sure the line glyph has ink at its right edge; otherwise comparing columns 7 and 8 in
  // the loop could succeed with both dark.
  EXPECT_NE(screen.pixel(7, 7), 0);
  EXPECT_NE(screen.pixel(8, 7), 0);
  int shadeEighthLit = 0, omegaEighthLit = 0;
  for (int y = 0; y < 14; ++y) {
    EXPECT_EQ(screen.pixel(8, y), screen.pixel(7, y)) << y;
    EXPECT_EQ(screen.pixel(17, y), 0) << y;
    EXPECT_NE(screen.pixel(26, y), 0) << y;
    EXPECT_EQ(screen.pixel(35, y), 0) << y;
    EXPECT_EQ(screen.pixel(44, y), 0) << y;
    shadeEighthLit += screen.pixel(34, y) != 0;
    omegaEighthLit += screen.pixel(43, y) != 0;
  }
  // The dark ninth columns of the shade and the omega mean something only if the eighth has ink to
  // repeat, hence the two counts.
  EXPECT_GT(shadeEighthLit, 0);
  EXPECT_GT(omegaEighthLit, 0);
}

TEST_F(ScreenTest, PrintZonesEveryFourteenColumns) {
  screen.setScreenMode(kModeVga);
  // Holds the starting column on row 1 and the cursor position expected after an empty item that
  // asks for the next zone.
  struct Step {
    int column;
    int row;
    int columnAfter;
  };
  // Zones start at 1, 15, 29, 43 and 57. A cursor already on a zone start still moves a full zone
  // on (15 to 29). From 57 the next start would be 71, whose zone would run to column 84, past the
  // edge, so the cursor goes to the next row instead.
  const Step steps[] = {{1, 1, 15},  {14, 1, 15}, {15, 1, 29}, {16, 1, 29}, {43, 1, 57},
                        {56, 1, 57}, {57, 2, 1},  {70, 2, 1},  {71, 2, 1},  {80, 2, 1}};
  for (const auto& step : steps) {
    screen.moveCursor(1, step.column);
    screen.printItem("", After::NextZone);
    EXPECT_EQ(screen.cursorRow(), step.row) << "from column " << step.column;
    EXPECT_EQ(screen.cursorColumn(), step.columnAfter) << "from column " << step.column;
  }
  // The step blanks the columns it passes.
  screen.moveCursor(1, 1);
  screen.printItem(std::string(20, 'X'));
  screen.moveCursor(1, 1);
  screen.printItem("a", After::NextZone);
  EXPECT_EQ(screen.cell(1, 2), ' ');
  EXPECT_EQ(screen.cell(1, 14), ' ');
  // The step stops short of its target: columns 2 to 14 are blanked, while the X at column 15,
  // where the cursor lands, stays.
  EXPECT_EQ(screen.cell(1, 15), 'X');
  EXPECT_EQ(screen.cursorColumn(), 15);
}

TEST_F(ScreenTest, TextWrapsAfterColumn80) {
  screen.setScreenMode(kModeVga);
  screen.printItem(std::string(85, 'w'));
  EXPECT_EQ(screen.cell(1, 80), 'w');
  EXPECT_EQ(screen.cell(2, 5), 'w');
  EXPECT_EQ(screen.cell(2, 6), ' ');
  // 85 characters fill the 80 columns of row 1 and put 5 on row 2, so the next one goes to column
  // 6.
  EXPECT_EQ(screen.cursorRow(), 2);
  EXPECT_EQ(screen.cursorColumn(), 6);

  // A full row and a line end make no empty row.
  screen.moveCursor(5, 1);
  screen.printItem(std::string(80, 'f'), After::LineEnd);
  // The wrap after column 80 and the line end count as one move. Row 5 was filled, so the cursor
  // is on row 6; doing both would leave row 6 empty and put it on row 7.
  EXPECT_EQ(screen.cursorRow(), 6);
  EXPECT_EQ(screen.cursorColumn(), 1);
  screen.printItem("n");
  EXPECT_EQ(screen.cell(6, 1), 'n');
}

TEST_F(ScreenTest, ItemLongerThanTheRestOfTheRowStartsANewRow) {
  screen.setScreenMode(kModeVga);
  screen.moveCursor(1, 75);
  screen.printItem("123456");  // fits exactly: columns 75 ... 80
  EXPECT_EQ(screen.cell(1, 80), '6');
  screen.moveCursor(3, 75);
  screen.printItem("1234567");  // one too long
  // The item is not split: columns 75 to 80 of row 3 stay blank and all seven characters go to row
  // 4, leaving the cursor at column 8.
  EXPECT_EQ(screen.cell(3, 75), ' ');
  EXPECT_EQ(screen.cell(4, 1), '1');
  EXPECT_EQ(screen.cursorColumn(), 8);
  // From column 1 a long item just wraps.
  screen.moveCursor(6, 1);
  screen.printItem(std::string(100, 'L'));
  EXPECT_EQ(screen.cell(6, 1), 'L');
  // 100 characters from column 1 cannot fit any row, so 80 fill row 6 and 20 go to row 7. Moving
  // such an item to a fresh row would gain nothing.
  EXPECT_EQ(screen.cell(7, 20), 'L');
  EXPECT_EQ(screen.cell(7, 21), ' ');
}

TEST_F(ScreenTest, LineEndOnTheLastRowScrollsTextAndPicture) {
  screen.setScreenMode(kModeVga);
  screen.moveCursor(1, 1);
  screen.printItem("top");
  screen.drawLine({100, 100}, {100, 100}, 12);
  screen.moveCursor(30, 1);
  screen.printItem("A", After::LineEnd);
  EXPECT_EQ(screen.cursorRow(), 30);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(screen.cell(29, 1), 'A');
  EXPECT_EQ(screen.cell(30, 1), ' ');
  EXPECT_TRUE(cellShows(29, 1, 'A'));
  EXPECT_TRUE(cellShows(30, 1, ' '));
  EXPECT_EQ(screen.cell(1, 1), ' ');  // "top" left the screen
  // The picture moves up by one text row of 16 pixels, graphics included: 100 - 16 = 84.
  EXPECT_EQ(screen.pixel(100, 84), 12);
  EXPECT_EQ(screen.pixel(100, 100), 0);

  // A wrap on the last row scrolls too.
  screen.printItem(std::string(81, 'z'));
  // The first 80 characters fill row 30 and the 81st forces the scroll, so the full row ends up on
  // 29 and the A moves from 29 to 28.
  EXPECT_EQ(screen.cell(29, 80), 'z');
  EXPECT_EQ(screen.cell(30, 1), 'z');
  EXPECT_EQ(screen.cell(28, 1), 'A');
}

TEST_F(ScreenTest, HerculesScrollKeepsTheCutLastRowCut) {
  screen.setScreenMode(kModeHercules);
  screen.moveCursor(25, 1);
  screen.printItem("\xDB", After::LineEnd);  // full block, only 12 of its 14 rows shown
  EXPECT_EQ(screen.cell(24, 1), 0xDB);
  // Row 24 starts at y = 322. The block arrives with the 12 pixel rows that were visible, 322 to
  // 333, and 334 stays dark, because the scroll moves pixels and does not redraw the glyph from
  // its code.
  EXPECT_NE(screen.pixel(0, 23 * 14 + 11), 0);
  EXPECT_EQ(screen.pixel(0, 23 * 14 + 12), 0);
  EXPECT_EQ(screen.pixel(0, 347), 0);
}

TEST_F(ScreenTest, ClearScreenClearsOnlyTheViewportWhenOneIsSet) {
  screen.setScreenMode(kModeVga);
  for (int row = 1; row <= 30; ++row) {
    screen.moveCursor(row, 1);
    screen.printItem("#########");
  }
  screen.setViewport(0, 32, 639, 63);  // exactly text rows 3 and 4
  // Viewport coordinates again: rows 0 to 31 are screen rows 32 to 63, so the box paints over text
  // rows 3 and 4 and nothing else.
  screen.drawLine({0, 0}, {639, 31}, 12, LineShape::FilledBox);
  screen.clearScreen();
  // The cursor goes to the top left of the whole screen, even though row 1 is outside the cleared
  // viewport.
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);
  // Rows 2 and 5 border the cleared area on both sides, so an error of one row in either direction
  // shows up here.
  EXPECT_EQ(screen.cell(2, 1), '#');
  EXPECT_EQ(screen.cell(3, 1), ' ');
  EXPECT_EQ(screen.cell(4, 9), ' ');
  EXPECT_EQ(screen.cell(5, 1), '#');
  EXPECT_TRUE(cellShows(2, 1, '#'));
  for (int y = 32; y <= 63; ++y) EXPECT_EQ(screen.pixel(5, y), 0);

  screen.resetViewport();
  screen.clearScreen();
  EXPECT_TRUE(litPixels().empty());
  EXPECT_EQ(screen.cell(1, 1), ' ');
}

// ---- errors and modes ----

TEST_F(ScreenTest, IllegalCallsRaiseError5) {
  // All actions run in turn on one screen in the startup text mode. Each must be refused, so none
  // changes the mode for those after it.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"viewport in text mode", [&] { screen.setViewport(0, 0, 10, 10); }},
      {"reset viewport in text mode", [&] { screen.resetViewport(); }},
      {"line in text mode",
       [&] {
         screen.drawLine({0, 0}, {1, 1}, 1);
       }},
      {"circle in text mode",
       [&] {
         screen.drawCircle({0, 0}, 1, 1);
       }},
      {"point in text mode",
       [&] {
         screen.plotPoint({0, 0});
       }},
      {"unknown mode", [&] { screen.setScreenMode(7); }},
      {"row 0", [&] { screen.moveCursor(0, 1); }},
      {"row 26", [&] { screen.moveCursor(26, std::nullopt); }},
      {"column 0", [&] { screen.moveCursor(std::nullopt, 0); }},
      {"column 81", [&] { screen.moveCursor(1, 81); }},
      {"40 columns", [&] { screen.setTextSize(40, 25); }},
      {"30 rows in text mode", [&] { screen.setTextSize(80, 30); }},
      {"flat window", [&] { screen.setWindow(0, 5, 10, 5); }},
      {"narrow window", [&] { screen.setWindow(3, 0, 3, 10); }},
  };
  for (const auto& [name, action] : cases) EXPECT_EQ(errorOf(action), 5) << name;

  screen.setScreenMode(kModeVga);
  // Viewport corners are inclusive, so 639 is the last legal column in this mode and 640 is one
  // too many.
  EXPECT_EQ(errorOf([&] { screen.setViewport(0, 0, 640, 479); }), 5);
  EXPECT_EQ(errorOf([&] { screen.setViewport(-1, 0, 639, 479); }), 5);
  EXPECT_EQ(errorOf([&] { screen.setTextSize(80, 25); }), 5);
  // The row count has to fit the mode: 30 is refused in text mode above and accepted here, where
  // 25 is not. An expected 0 marks a call that must succeed.
  EXPECT_EQ(errorOf([&] { screen.setTextSize(80, 30); }), 0);
  EXPECT_EQ(errorOf([&] { screen.moveCursor(30, 80); }), 0);
  EXPECT_EQ(errorOf([&] { screen.moveCursor(31, 1); }), 5);
  // Corners in reverse order are legal, as they are for the window.
  EXPECT_EQ(errorOf([&] { screen.setViewport(639, 479, 0, 0); }), 0);
}

TEST_F(ScreenTest, MoveCursorKeepsAnOmittedCoordinate) {
  screen.moveCursor(4, 9);
  screen.moveCursor(std::nullopt, 20);
  EXPECT_EQ(screen.cursorRow(), 4);
  EXPECT_EQ(screen.cursorColumn(), 20);
  screen.moveCursor(7, std::nullopt);
  EXPECT_EQ(screen.cursorRow(), 7);
  EXPECT_EQ(screen.cursorColumn(), 20);
}

TEST_F(ScreenTest, RefusedModesRaise5AndLeaveTheScreenAsItWas) {
  screen.setAcceptedModes({kModeEga});
  EXPECT_EQ(errorOf([&] { screen.setScreenMode(kModeVga); }), 5);
  EXPECT_EQ(screen.mode(), kStartupTextMode);
  EXPECT_EQ(errorOf([&] { screen.setScreenMode(kModeEga); }), 0);
  EXPECT_EQ(screen.mode(), kModeEga);
  // The startup text mode is accepted although the list names only kModeEga, so a program can
  // always return to text. With an empty list the graphics mode below is refused.
  EXPECT_EQ(errorOf([&] { screen.setScreenMode(kStartupTextMode); }), 0);
  screen.setAcceptedModes({});
  EXPECT_EQ(errorOf([&] { screen.setScreenMode(kModeCga); }), 5);
}

TEST_F(ScreenTest, ModeSwitchClearsAndSetsTheGeometry) {
  struct Geometry {
    int mode, width, height, rows;
  };
  const Geometry geometries[] = {{kModeCga, 640, 200, 25},
                                 {kModeHercules, 720, 348, 25},
                                 {kModeEga, 640, 350, 25},
                                 {kModeVga, 640, 480, 30},
                                 {kStartupTextMode, 640, 400, 25}};
  for (const auto& g : geometries) {
    // Leaves text and a moved cursor behind in the previous mode, so the blank cell and home
    // position checked below must come from the switch.
    screen.printItem("junk");
    screen.setScreenMode(g.mode);
    EXPECT_EQ(screen.width(), g.width);
    EXPECT_EQ(screen.height(), g.height);
    EXPECT_EQ(screen.rows(), g.rows);
    EXPECT_EQ(screen.pixels().size(), std::size_t(g.width) * g.height);
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.cell(1, 1), ' ');
    EXPECT_TRUE(litPixels().empty());
  }
  screen.setScreenMode(kModeVga);
  screen.setViewport(10, 10, 20, 20);
  screen.setWindow(0, 0, 1, 1);
  // Choosing the mode that is already active must reset as well. If the window and viewport
  // survived, x = 5 would map to 10 + 5 * 10 = 60; with the viewport alone it would be 15.
  screen.setScreenMode(kModeVga);
  EXPECT_EQ(screen.mapX(5), 5);  // no window, whole-screen viewport
}

TEST_F(ScreenTest, VersionGrowsWithEveryVisibleChange) {
  screen.setScreenMode(kModeVga);
  auto version = screen.version();
  screen.printItem("x");
  EXPECT_GT(screen.version(), version);
  version = screen.version();
  screen.drawCircle({50, 50}, 5, 12);
  EXPECT_GT(screen.version(), version);
  version = screen.version();
  // Erasing with colour 0 is a visible change too. The test asks only for a larger number, not for
  // a particular step.
  screen.drawCircle({50, 50}, 5, 0);
  EXPECT_GT(screen.version(), version);
}

TEST_F(ScreenTest, TextDumpHasOneTrimmedUtf8LinePerRow) {
  screen.printItem("ab\xB0  ");
  screen.moveCursor(3, 5);
  screen.printItem("x\x01");
  std::string expected = "ab\u2591\n\n    x\u263A\n";
  // Empty rows still get their line end: three lines above plus rows 4 to 25 make the 25 of text
  // mode. Leading blanks are kept, as the four before the x show, and only trailing ones are
  // trimmed.
  for (int row = 4; row <= 25; ++row) expected += "\n";
  EXPECT_EQ(screen.textDump(), expected);

  screen.setScreenMode(kModeVga);
  EXPECT_EQ(screen.textDump(), std::string(30, '\n'));
}

}  // namespace
}  // namespace pendula

// The window's panel as pixels: each area says what it is, has a frame with ticks at
// -pi, 0 and pi across and at the velocity range's ends and middle, with their labels;
// the legend names the pendula in their colours; the velocity range fits the points;
// and cells are shaded by how many points they hold.
#include <gtest/gtest.h>

#include "platform/panel/panel_raster.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

using L = PanelLayout;
constexpr PanelColours kColours{};

// Whether `text` in `font` stands at (x, y) in `colour`, pixel for pixel.
bool showsText(const PanelRaster& raster, int x, int y, const std::string& text, const Glyphs& font,
               std::uint32_t colour) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t* glyph = font.glyph(static_cast<std::uint8_t>(text[i]));
    // Pi in 8 rows: the 16-pixel font's (the 8-pixel one has none at code 227).
    if (text[i] == '\xE3' && font.height == 8) glyph = testFonts().font16.glyph(0xE3) + 4;
    for (int row = 0; row < font.height; ++row) {
      for (int bit = 0; bit < 8; ++bit) {
        const std::uint32_t expected = (glyph[row] & (0x80 >> bit)) ? colour : 0u;
        const int px = x + 8 * static_cast<int>(i) + bit;
        if (raster.pixels()[(y + row) * L::kWidth + px] != expected) return false;
      }
    }
  }
  return true;
}

std::uint32_t pixel(const PanelRaster& raster, int x, int y) {
  return raster.pixels()[y * L::kWidth + x];
}

// The pixel of a point of the phase portrait.
std::uint32_t portraitPixel(const PanelRaster& raster, const AnalysisPanel& panel, float angle,
                            float velocity) {
  const DensityArea& area = panel.phasePortrait();
  return pixel(raster, L::kPlotLeft + area.columnOf(angle),
               L::kPhaseTop + L::kPlotTop + area.rowOf(velocity));
}

PassReport stateAt(float angle, float velocity) {
  PassReport report;
  report.driveFrequency = 0;  // no drive: no section
  report.rightAngle = angle;
  report.rightVelocity = velocity;
  report.leftAngle = -angle;
  report.leftVelocity = -velocity;
  return report;
}

TEST(PanelRaster, AreasAreTitledFramedTickedAndLabelled) {
  const FontSet& fonts = testFonts();
  AnalysisPanel panel;
  panel.restarted(stateAt(0, 0));
  panel.passCompleted(stateAt(1.0f, 3.0f));  // the portrait's range becomes 4
  PanelRaster raster(fonts);
  raster.update(panel, kColours);

  EXPECT_TRUE(showsText(raster, 4, 32, "right pendulum", fonts.font16, kColours.right));
  EXPECT_TRUE(showsText(raster, 4 + 16 * 8, 32, "left pendulum", fonts.font16, kColours.left));
  struct Area {
    int top;
    const char* title;
    const char* high;
    const char* low;
  } areas[] = {{L::kPhaseTop, "phase portrait", "4", "-4"},
               {L::kSectionTop, "section  0 points", "0.25", "-0.25"}};
  const int right = L::kPlotLeft + DensityArea::kColumns;  // the frame's right column
  const int labelRight = L::kPlotLeft - 3;
  for (const Area& a : areas) {
    SCOPED_TRACE(a.title);
    const int plotTop = a.top + L::kPlotTop, bottom = plotTop + DensityArea::kRows;
    EXPECT_TRUE(showsText(raster, 4, a.top + L::kTitleTop, a.title, fonts.font8, kColours.text));
    for (const auto& [x, y] : {std::pair{L::kPlotLeft - 1, plotTop - 1},
                               {right, plotTop - 1},
                               {L::kPlotLeft - 1, bottom},
                               {right, bottom}}) {
      EXPECT_EQ(pixel(raster, x, y), kColours.frame) << "frame corner " << x << ", " << y;
    }
    // Ticks below the frame at -pi, 0 and pi, left of it at +range, 0 and -range.
    EXPECT_EQ(angleTickColumn(0), L::kPlotLeft);
    EXPECT_EQ(angleTickColumn(2), right - 1);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(pixel(raster, angleTickColumn(i), bottom + 2), kColours.frame) << i;
      EXPECT_EQ(pixel(raster, L::kPlotLeft - 3, a.top + velocityTickRow(i)), kColours.frame) << i;
    }
    EXPECT_NE(pixel(raster, angleTickColumn(0) + 1, bottom + 2), kColours.frame) << "only ticks";
    const int labels = a.top + L::kAngleLabelsTop;
    EXPECT_TRUE(
        showsText(raster, angleTickColumn(0) - 8, labels, "-\xE3", fonts.font8, kColours.text));
    EXPECT_TRUE(showsText(raster, angleTickColumn(1) - 4, labels, "0", fonts.font8, kColours.text));
    EXPECT_TRUE(showsText(raster, L::kWidth - 8, labels, "\xE3", fonts.font8, kColours.text));
    const auto leftOfFrame = [&](const std::string& text) {
      return labelRight - 8 * static_cast<int>(text.size());
    };
    EXPECT_TRUE(
        showsText(raster, leftOfFrame(a.high), plotTop, a.high, fonts.font8, kColours.text));
    EXPECT_TRUE(showsText(raster, leftOfFrame("0"), plotTop + DensityArea::kRows / 2 - 4, "0",
                          fonts.font8, kColours.text));
    EXPECT_TRUE(
        showsText(raster, leftOfFrame(a.low), bottom - 8, a.low, fonts.font8, kColours.text));
  }
}

// Velocities of 7 need a range of 8: drawn inside the frame at their height, where the
// fixed range of 5 put them on its edge.
TEST(PanelRaster, VelocityRangeHoldsThePoints) {
  AnalysisPanel panel(0);  // no trail: the portrait's cells alone
  panel.restarted(stateAt(0, 0));
  panel.passCompleted(stateAt(1.0f, 7.0f));
  panel.passCompleted(stateAt(2.0f, 4.0f));
  PanelRaster raster(testFonts());
  raster.update(panel, kColours);
  const DensityArea& area = panel.phasePortrait();
  ASSERT_EQ(area.velocityRange(), 8.0);
  const int top = L::kPhaseTop + L::kPlotTop;
  const int high = area.rowOf(7.0f);
  EXPECT_EQ(high, DensityArea::kRows / 16);
  EXPECT_NE(pixel(raster, L::kPlotLeft + area.columnOf(1.0f), top + high), 0u);
  EXPECT_NE(portraitPixel(raster, panel, -1.0f, -7.0f), 0u) << "the left pendulum";
  EXPECT_LT(area.rowOf(7.0f), area.rowOf(4.0f));
  for (int x = L::kPlotLeft; x < L::kPlotLeft + DensityArea::kColumns; ++x) {
    EXPECT_EQ(pixel(raster, x, top), 0u) << "nothing on the top edge at " << x;
    EXPECT_EQ(pixel(raster, x, top + DensityArea::kRows - 1), 0u) << "nor the bottom";
  }
}

// A cell that holds many points is drawn brighter than one with a single point.
TEST(PanelRaster, CellsAreShadedByTheirCounts) {
  AnalysisPanel panel(0);
  panel.restarted(stateAt(0, 0));
  for (int i = 0; i < 400; ++i) panel.passCompleted(stateAt(1.0f, 0.1f));
  panel.passCompleted(stateAt(2.0f, -0.1f));
  PanelRaster raster(testFonts());
  raster.update(panel, kColours);
  const std::uint32_t dense = portraitPixel(raster, panel, 1.0f, 0.1f);
  const std::uint32_t lone = portraitPixel(raster, panel, 2.0f, -0.1f);
  const auto red = [](std::uint32_t rgb) { return static_cast<int>(rgb >> 16); };
  EXPECT_GT(red(lone), 0);
  EXPECT_GT(red(dense), 2 * red(lone));
  // Both in the right pendulum's hue: red ahead of green and blue.
  EXPECT_GT(red(lone), static_cast<int>((lone >> 8) & 0xFF));
}

}  // namespace
}  // namespace pendula::testing

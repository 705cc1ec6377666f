// Drawing of the analysis panel into its pixel buffer.
#include "platform/panel/panel_raster.h"

#include <algorithm>
#include <cstdio>

namespace pendula {

namespace {

constexpr int kWidth = PanelLayout::kWidth;
constexpr char kPi = '\xE3';  // pi in code page 437

// `colour` at `strength` (0..1) over black.
std::uint32_t dimmed(std::uint32_t colour, float strength) {
  const auto part = [&](int shift) {
    return static_cast<std::uint32_t>(((colour >> shift) & 0xFF) * strength) << shift;
  };
  return part(16) | part(8) | part(0);
}

// The brighter of two colours in each channel: where both pendula share a cell, both
// colours show.
std::uint32_t lighter(std::uint32_t a, std::uint32_t b) {
  std::uint32_t mixed = 0;
  for (int shift : {16, 8, 0}) mixed |= std::max((a >> shift) & 0xFF, (b >> shift) & 0xFF) << shift;
  return mixed;
}

}  // namespace

int angleTickColumn(int index) {
  return PanelLayout::kPlotLeft + index * DensityArea::kColumns / 2 - (index == 2 ? 1 : 0);
}

int velocityTickRow(int index) {
  return PanelLayout::kPlotTop + index * DensityArea::kRows / 2 - (index == 2 ? 1 : 0);
}

const std::uint8_t* PanelRaster::glyphOf(char c, const Glyphs& font) const {
  // The 8-pixel console font as loaded has no pi at its code-page-437 place; the
  // 16-pixel font's pi is 8 rows tall (rows 4 to 11) and stands in for it.
  if (c == kPi && font.height == 8) return fonts_.font16.glyph(static_cast<std::uint8_t>(c)) + 4;
  return font.glyph(static_cast<std::uint8_t>(c));
}

void PanelRaster::text(int x, int y, const std::string& line, std::uint32_t colour,
                       const Glyphs& font) {
  for (char c : line) {
    if (x + 8 > kWidth) return;
    if (x >= 0) {
      const std::uint8_t* glyph = glyphOf(c, font);
      for (int row = 0; row < font.height; ++row) {
        for (int bit = 0; bit < 8; ++bit) {
          pixels_[(y + row) * kWidth + x + bit] = (glyph[row] & (0x80 >> bit)) ? colour : 0u;
        }
      }
    }
    x += 8;
  }
}

void PanelRaster::textRightAligned(int right, int y, const std::string& line,
                                   std::uint32_t colour) {
  text(right - 8 * static_cast<int>(line.size()), y, line, colour, fonts_.font8);
}

void PanelRaster::drawArea(int top, const std::string& title, const DensityArea& area,
                           float strongest, const PanelColours& colours) {
  using L = PanelLayout;
  constexpr int columns = DensityArea::kColumns, rows = DensityArea::kRows;
  std::fill(pixels_.begin() + top * kWidth, pixels_.begin() + (top + L::kAreaHeight) * kWidth, 0u);
  text(4, top + L::kTitleTop, title, colours.text, fonts_.font8);

  // The frame around the cells, and ticks pointing out of it.
  const int plotTop = top + L::kPlotTop;
  for (int x = L::kPlotLeft - 1; x <= L::kPlotLeft + columns; ++x) {
    pixels_[(plotTop - 1) * kWidth + x] = colours.frame;
    pixels_[(plotTop + rows) * kWidth + x] = colours.frame;
  }
  for (int y = plotTop - 1; y <= plotTop + rows; ++y) {
    pixels_[y * kWidth + L::kPlotLeft - 1] = colours.frame;
    pixels_[y * kWidth + L::kPlotLeft + columns] = colours.frame;
  }
  for (int i = 0; i < 3; ++i) {
    const int x = angleTickColumn(i), y = top + velocityTickRow(i);
    for (int d = 1; d <= 2; ++d) {
      pixels_[(plotTop + rows + d) * kWidth + x] = colours.frame;
      pixels_[y * kWidth + L::kPlotLeft - 1 - d] = colours.frame;
    }
  }

  // Velocity labels left of the frame, at the top, the middle and the bottom.
  const int labelRight = L::kPlotLeft - 3;
  textRightAligned(labelRight, plotTop, velocityLabel(area.rangeExponent(), false), colours.text);
  textRightAligned(labelRight, plotTop + rows / 2 - 4, "0", colours.text);
  textRightAligned(labelRight, plotTop + rows - 8, velocityLabel(area.rangeExponent(), true),
                   colours.text);
  textRightAligned(labelRight, plotTop + rows / 4 - 4, "v", colours.text);
  // Angle labels below, centred on their ticks where the panel's edge allows.
  const int labels = top + L::kAngleLabelsTop;
  text(angleTickColumn(0) - 8, labels, std::string("-") + kPi, colours.text, fonts_.font8);
  text(angleTickColumn(1) - 4, labels, "0", colours.text, fonts_.font8);
  text(kWidth - 8, labels, std::string(1, kPi), colours.text, fonts_.font8);
  text((angleTickColumn(1) + angleTickColumn(2)) / 2 - 20, labels, "angle", colours.text,
       fonts_.font8);

  const std::uint32_t most = area.most();
  for (int row = 0; row < rows; ++row) {
    std::uint32_t* line = &pixels_[(plotTop + row) * kWidth + L::kPlotLeft];
    for (int column = 0; column < columns; ++column) {
      const float right = densityStrength(area.count(Pendulum::Right, column, row), most);
      const float left = densityStrength(area.count(Pendulum::Left, column, row), most);
      if (right == 0 && left == 0) continue;
      line[column] =
          lighter(dimmed(colours.right, right * strongest), dimmed(colours.left, left * strongest));
    }
  }
}

void PanelRaster::drawTrail(const std::vector<PhasePoint>& trail, const DensityArea& area,
                            const PanelColours& colours) {
  using L = PanelLayout;
  const auto plot = [&](float angle, float velocity, std::uint32_t colour) {
    const int y = L::kPhaseTop + L::kPlotTop + area.rowOf(velocity);
    std::uint32_t& pixel = pixels_[y * kWidth + L::kPlotLeft + area.columnOf(angle)];
    pixel = lighter(pixel, colour);
  };
  for (std::size_t i = 0; i < trail.size(); ++i) {
    // Older steps fade towards the portrait beneath them.
    const float strength = 0.4f + 0.6f * static_cast<float>(i + 1) / trail.size();
    plot(trail[i].leftAngle, trail[i].leftVelocity, dimmed(colours.left, strength));
    plot(trail[i].rightAngle, trail[i].rightVelocity, dimmed(colours.right, strength));
  }
}

std::pair<int, int> PanelRaster::update(const AnalysisPanel& panel, const PanelColours& colours) {
  std::fill(pixels_.begin(), pixels_.begin() + PanelLayout::kReadoutHeight * kWidth, 0u);
  const PassReport& last = panel.last();
  char line[64];
  std::snprintf(line, sizeof line, "t %.2f  step %lld", static_cast<double>(last.time),
                static_cast<long long>(panel.steps()));
  text(4, 0, line, colours.text, fonts_.font16);
  std::snprintf(line, sizeof line, "h %g  E %.4f", static_cast<double>(last.stepSize),
                panel.energy());
  text(4, 16, line, colours.text, fonts_.font16);
  text(4, 32, "right pendulum", colours.right, fonts_.font16);
  text(4 + 16 * 8, 32, "left pendulum", colours.left, fonts_.font16);

  // The portrait's cells stay dim, so that the trail stands out over them.
  drawArea(PanelLayout::kPhaseTop, "phase portrait", panel.phasePortrait(), 0.6f, colours);
  drawTrail(panel.trail(), panel.phasePortrait(), colours);
  std::snprintf(line, sizeof line, "section  %llu points",
                static_cast<unsigned long long>(panel.sectionCount()));
  drawArea(PanelLayout::kSectionTop, line, panel.section(), 1.0f, colours);
  return {0, PanelLayout::kHeight};
}

}  // namespace pendula

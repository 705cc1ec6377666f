// Drawing of the analysis panel into its pixel buffer.
#include "platform/panel/panel_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pendula {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// `colour` at `strength` (0..1) over black.
std::uint32_t dimmed(std::uint32_t colour, float strength) {
  const auto part = [&](int shift) {
    return static_cast<std::uint32_t>(((colour >> shift) & 0xFF) * strength) << shift;
  };
  return part(16) | part(8) | part(0);
}

}  // namespace

void PanelRaster::clearArea(int top, int height, std::uint32_t frame) {
  constexpr int w = PanelLayout::kWidth;
  std::fill(pixels_.begin() + top * w, pixels_.begin() + (top + height) * w, 0u);
  for (int x = 0; x < w; ++x) {
    pixels_[top * w + x] = frame;
    pixels_[(top + height - 1) * w + x] = frame;
  }
  for (int y = top; y < top + height; ++y) {
    pixels_[y * w] = frame;
    pixels_[y * w + w - 1] = frame;
  }
}

void PanelRaster::plot(int top, float angle, float velocity, std::uint32_t colour, bool large) {
  constexpr int w = PanelLayout::kWidth, h = PanelLayout::kAreaHeight;
  // Inside the frame: columns 1 .. w - 2, rows 1 .. h - 2.
  const float across = (angle + kPi) / (2 * kPi);
  const float up = (velocity + PanelLayout::kVelocityRange) / (2 * PanelLayout::kVelocityRange);
  const int x = 1 + std::clamp(static_cast<int>(across * (w - 2)), 0, w - 3);
  const int y = top + h - 2 - std::clamp(static_cast<int>(up * (h - 2)), 0, h - 3);
  pixels_[y * w + x] = colour;
  if (!large) return;
  // A small cross, so that a single point of the section is seen.
  if (x > 1) pixels_[y * w + x - 1] = colour;
  if (x < w - 2) pixels_[y * w + x + 1] = colour;
  if (y > top + 1) pixels_[(y - 1) * w + x] = colour;
  if (y < top + h - 2) pixels_[(y + 1) * w + x] = colour;
}

void PanelRaster::text(int x, int y, const std::string& line, std::uint32_t colour) {
  constexpr int w = PanelLayout::kWidth;
  for (char c : line) {
    if (x + 8 > w) return;
    const std::uint8_t* glyph = font_.glyph(static_cast<std::uint8_t>(c));
    for (int row = 0; row < font_.height; ++row) {
      for (int bit = 0; bit < 8; ++bit) {
        pixels_[(y + row) * w + x + bit] = (glyph[row] & (0x80 >> bit)) ? colour : 0u;
      }
    }
    x += 8;
  }
}

std::pair<int, int> PanelRaster::update(const AnalysisPanel& panel, const PanelColours& colours) {
  constexpr int w = PanelLayout::kWidth;
  std::fill(pixels_.begin(), pixels_.begin() + PanelLayout::kReadoutHeight * w, 0u);
  const PassReport& last = panel.last();
  char line[64];
  std::snprintf(line, sizeof line, "t %.2f  step %lld", static_cast<double>(last.time),
                static_cast<long long>(panel.steps()));
  text(4, 0, line, colours.text);
  std::snprintf(line, sizeof line, "h %g  E %.4f", static_cast<double>(last.stepSize),
                panel.energy());
  text(4, 16, line, colours.text);
  std::snprintf(line, sizeof line, "points %zu", panel.sectionPoints().size());
  text(4, 32, line, colours.text);

  clearArea(PanelLayout::kPhaseTop, PanelLayout::kAreaHeight, colours.frame);
  const std::vector<PhasePoint> trail = panel.trail();
  for (std::size_t i = 0; i < trail.size(); ++i) {
    // Older steps fade towards black.
    const float strength = 0.25f + 0.75f * static_cast<float>(i + 1) / trail.size();
    plot(PanelLayout::kPhaseTop, trail[i].leftAngle, trail[i].leftVelocity,
         dimmed(colours.left, strength));
    plot(PanelLayout::kPhaseTop, trail[i].rightAngle, trail[i].rightVelocity,
         dimmed(colours.right, strength));
  }

  int end = PanelLayout::kSectionTop;
  if (panel.restarts() != restarts_) {
    restarts_ = panel.restarts();
    sectionDrawn_ = 0;
    clearArea(PanelLayout::kSectionTop, PanelLayout::kAreaHeight, colours.frame);
    end = PanelLayout::kHeight;
  }
  const std::vector<lab::SectionCrossing>& points = panel.sectionPoints();
  if (sectionDrawn_ < points.size()) end = PanelLayout::kHeight;
  for (; sectionDrawn_ < points.size(); ++sectionDrawn_) {
    const lab::SectionCrossing& p = points[sectionDrawn_];
    plot(PanelLayout::kSectionTop, wrappedAngle(p.leftAngle), p.leftVelocity, colours.left, true);
    plot(PanelLayout::kSectionTop, wrappedAngle(p.rightAngle), p.rightVelocity, colours.right,
         true);
  }
  return {0, end};
}

}  // namespace pendula

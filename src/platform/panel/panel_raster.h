// The analysis panel drawn as pixels (0xRRGGBB), for the window: the readout and the
// legend of the pendula's colours at the top, then the phase portrait and the drive's
// section, each titled, framed, with ticks and labels on both axes: the angle across in
// (-pi, pi] with ticks at -pi, 0 and pi, the velocity up over the range its points need.
// Each cell is shaded by how many points it holds; the portrait's last steps are drawn
// over it as a trail that fades with age.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/panel/analysis_panel.h"
#include "services/screen/font.h"

namespace pendula {

// The panel's areas in its pixels.
struct PanelLayout {
  static constexpr int kWidth = 240;
  static constexpr int kHeight = 480;
  static constexpr int kReadoutHeight = 48;
  static constexpr int kPhaseTop = 48;
  static constexpr int kSectionTop = 264;
  static constexpr int kAreaHeight = 216;
  // Within an area: the title's row, and the first row and column of its cells (one
  // pixel each, DensityArea::kColumns x kRows, framed by the pixels around them); the
  // velocity labels stand left of the frame, the angle labels below it.
  static constexpr int kTitleTop = 2;
  static constexpr int kPlotTop = 13;
  static constexpr int kPlotLeft = 43;
  static constexpr int kAngleLabelsTop = kPlotTop + DensityArea::kRows + 3;
};

struct PanelColours {
  std::uint32_t right = 0xFF5555;  // the bob's colour
  std::uint32_t left = 0xFF55FF;   // the rod's colour
  std::uint32_t frame = 0x555555;
  std::uint32_t text = 0xAAAAAA;
};

// The pixel column of an angle tick (-pi, 0, pi) and the pixel row (within an area) of a
// velocity tick (+range, 0, -range); `index` counts from -pi, respectively from the top.
int angleTickColumn(int index);
int velocityTickRow(int index);

class PanelRaster {
 public:
  // The readout in the 16-pixel font, titles and labels in the 8-pixel one.
  explicit PanelRaster(const FontSet& fonts) : fonts_(fonts) {}

  // Draws the whole panel from `panel`. Returns the first and one past the last row
  // that changed.
  std::pair<int, int> update(const AnalysisPanel& panel, const PanelColours& colours);

  const std::vector<std::uint32_t>& pixels() const { return pixels_; }

 private:
  // One area: title, frame, ticks, labels and the cells of `area`.
  void drawArea(int top, const std::string& title, const DensityArea& area, float strongest,
                const PanelColours& colours);
  void drawTrail(const std::vector<PhasePoint>& trail, const DensityArea& area,
                 const PanelColours& colours);
  // The rows of `c` in `font`.
  const std::uint8_t* glyphOf(char c, const Glyphs& font) const;
  void text(int x, int y, const std::string& line, std::uint32_t colour, const Glyphs& font);
  void textRightAligned(int right, int y, const std::string& line, std::uint32_t colour);

  const FontSet& fonts_;
  std::vector<std::uint32_t> pixels_ =
      std::vector<std::uint32_t>(PanelLayout::kWidth * PanelLayout::kHeight, 0);
};

}  // namespace pendula

// The analysis panel drawn as pixels (0xRRGGBB), for the window: the readout at the top,
// the phase portrait (angle in (-pi, pi] across, velocity up) with its fading trail, and
// the drive's section below it, both pendula in their colours on the emulated screen.
#pragma once

#include <cstdint>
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
  // The velocity range shown, -kVelocityRange to kVelocityRange; beyond it, the edge.
  static constexpr float kVelocityRange = 5.0f;
};

struct PanelColours {
  std::uint32_t right = 0xFF5555;  // the bob's colour
  std::uint32_t left = 0xFF55FF;   // the rod's colour
  std::uint32_t frame = 0x555555;
  std::uint32_t text = 0xAAAAAA;
};

class PanelRaster {
 public:
  explicit PanelRaster(const Glyphs& font) : font_(font) {}

  // Brings the pixels up to date with `panel`: the readout and the phase portrait
  // again, the section only with the points added since the last call (all of it again
  // after a restart). Returns the first and one past the last row that changed.
  std::pair<int, int> update(const AnalysisPanel& panel, const PanelColours& colours);

  const std::vector<std::uint32_t>& pixels() const { return pixels_; }

 private:
  void clearArea(int top, int height, std::uint32_t frame);
  void plot(int top, float angle, float velocity, std::uint32_t colour, bool large = false);
  void text(int x, int y, const std::string& line, std::uint32_t colour);

  const Glyphs& font_;
  std::vector<std::uint32_t> pixels_ =
      std::vector<std::uint32_t>(PanelLayout::kWidth * PanelLayout::kHeight, 0);
  std::uint64_t restarts_ = ~std::uint64_t{0};
  std::size_t sectionDrawn_ = 0;
};

}  // namespace pendula

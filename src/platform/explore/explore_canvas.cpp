#include "platform/explore/explore_canvas.h"

namespace pendula {

void Canvas::text(int x, int y, const std::string& line, std::uint32_t colour, const Glyphs& font) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const int left = x + static_cast<int>(i) * 8;
    if (left + 8 > width_) return;
    const std::uint8_t* rows = font.glyph(static_cast<std::uint8_t>(line[i]));
    for (int r = 0; r < font.height; ++r) {
      const int row = y + r;
      if (row < 0 || row >= height_) continue;
      for (int bit = 0; bit < 8; ++bit) {
        if (left + bit >= 0 && (rows[r] & (0x80 >> bit)) != 0) {
          pixels_[static_cast<std::size_t>(row) * width_ + left + bit] = colour;
        }
      }
    }
  }
}

void Canvas::paste(int x, int y, int width, int height, const std::vector<std::uint32_t>& source) {
  for (int r = 0; r < height; ++r) {
    if (y + r < 0 || y + r >= height_) continue;
    for (int c = 0; c < width; ++c) {
      if (x + c < 0 || x + c >= width_) continue;
      pixels_[static_cast<std::size_t>(y + r) * width_ + x + c] =
          source[static_cast<std::size_t>(r) * width + c];
    }
  }
}

}  // namespace pendula

// Pixels (0xRRGGBB) of the explorer's own areas, the status lines and the point's values,
// with text in the console fonts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/screen/font.h"

namespace pendula {

class Canvas {
 public:
  Canvas(int width, int height, std::uint32_t background)
      : width_(width),
        height_(height),
        background_(background),
        pixels_(static_cast<std::size_t>(width) * height, background) {}

  void clear() { pixels_.assign(pixels_.size(), background_); }
  // `line` from (x, y), its top left, cut at the right edge; bytes as code page 437.
  void text(int x, int y, const std::string& line, std::uint32_t colour, const Glyphs& font);
  // Copies `source` (width x height pixels) to (x, y), cut at the edges.
  void paste(int x, int y, int width, int height, const std::vector<std::uint32_t>& source);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint32_t>& pixels() const { return pixels_; }

 private:
  int width_, height_;
  std::uint32_t background_;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace pendula

// Pictures of the emulated screen as files: a PNG of its pixels or as the window shows
// it (4:3, sharply scaled), and a PDF page as a laser printer prints a screen dump.
// Each is made in memory and written through the atomic writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pendula {

class Screen;

// An image of 0xRRGGBB pixels, row-major.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The screen's pixels in the colours of its palette.
RgbImage screenImage(const Screen& screen);

// Sharp scaling on the processor, as the window does it: by the largest whole multiple
// on each axis with pixels repeated, then linear filtering to `width` x `height`.
RgbImage scaleSharply(const RgbImage& source, int width, int height);

// The size a `width` x `height` picture has at the 4:3 ratio of a PC monitor: as wide
// and as tall as the picture at least (640 x 200 and 640 x 350 become 640 x 480,
// 720 x 348 becomes 720 x 540).
struct ImageSize {
  int width;
  int height;
};
ImageSize shownSize(int width, int height);

enum class PngShape {
  Pixels,  // one pixel per emulated pixel
  Shown,   // at 4:3, sharply scaled, as the window shows the screen
};

// Writes a PNG of the screen to `path`. On failure returns false, leaves no file and
// no temporary file (an existing file stays as it was) and, when `error` is given,
// says why. A target that exists and is not a regular file is refused.
bool writePng(const Screen& screen, const std::string& path, std::string* error = nullptr,
              PngShape shape = PngShape::Pixels);

// One A4 page, black on white (colour 0 is the paper, every other colour prints
// black), the picture shown at the 4:3 ratio of a PC monitor, centred and with
// crisp pixels. Failures as for writePng.
bool writePdf(const Screen& screen, const std::string& path, std::string* error = nullptr);

// Writes `contents` to `path` as every dump does: refused with a clear reason when the
// target exists and is not a regular file (a FIFO, device or socket would be waited
// on or written to), else through the atomic writer. False and the reason on failure.
bool writeDumpFile(const std::string& path, const std::string& contents, std::string* error);

}  // namespace pendula

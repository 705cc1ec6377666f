// Writes the emulated screen through cairo into memory, then to its file: a PNG of the
// picture and a one-page PDF of it in black on white; and the sharp scaling of the
// PNG that shows the screen at 4:3.
#include "platform/shared/screen_image.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/shared/window_geometry.h"
#include "services/files/atomic_output.h"
#include "services/screen/screen.h"

namespace pendula {
namespace {

// A4 in PostScript points, and the margin a laser printer cannot print in.
constexpr double kPageWidth = 595.28;
constexpr double kPageHeight = 841.89;
constexpr double kMargin = 36;

// cairo hands over the output in pieces, so each call appends; closure is the string owned by
// renderToFile.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

using Render = std::function<cairo_status_t(cairo_write_func_t, void*)>;

// Lets `render` write through cairo's stream interface into memory, then writes the
// bytes to `path`.
bool renderToFile(const std::string& path, std::string* error, const Render& render) {
  std::string bytes;
  // The path is not touched until the whole output is in memory, so a cairo failure leaves an
  // existing file as it was.
  const cairo_status_t status = render(appendToString, &bytes);
  if (status != CAIRO_STATUS_SUCCESS) {
    if (error != nullptr) *error = cairo_status_to_string(status);
    return false;
  }
  return writeDumpFile(path, bytes, error);
}

// A cairo RGB image of `image`, for writing or painting.
cairo_surface_t* surfaceOf(const RgbImage& image) {
  // The caller owns the result and must destroy it. A surface in an error state is returned as
  // well, so the caller has to check its status before relying on the pixels.
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
  // cairo requires a flush before its pixels are written directly and mark_dirty afterwards;
  // otherwise it may work from stale contents.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image.height; ++y) {
    // Source rows lie width pixels apart, but cairo's rows lie stride bytes apart, so the two
    // offsets are computed separately.
    std::copy_n(&image.pixels[static_cast<std::size_t>(y) * image.width], image.width,
                reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride));
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

RgbImage imageOf(const Screen& screen, const std::function<std::uint32_t(std::uint8_t)>& colourOf) {
  // The palette has at most 16 entries: look each value up once.
  std::uint32_t colours[256];
  for (int value = 0; value < 256; ++value) colours[value] = colourOf(std::uint8_t(value));
  RgbImage image{screen.width(), screen.height(), {}};
  image.pixels.resize(screen.pixels().size());
  std::transform(screen.pixels().begin(), screen.pixels().end(), image.pixels.begin(),
                 [&](std::uint8_t value) { return colours[value]; });
  return image;
}

// Where target pixel `index` of `targetSize` samples a line of `sourceSize` pixels,
// linearly: the two neighbours and the weight of the second.
struct Tap {
  int first;
  int second;
  double weight;
};
// Matches pixel centres rather than edges. For 640 pixels shown on 960, index 1 gives 1.5 * 640 /
// 960 - 0.5 = 0.5, an even mix of pixels 0 and 1; index 0 gives about -0.17 and is clamped to 0.
// At the far end both neighbours are the last pixel, so no read passes the line.
Tap tapOf(int index, int targetSize, int sourceSize) {
  const double centre = (index + 0.5) * sourceSize / targetSize - 0.5;
  const double clamped = std::clamp(centre, 0.0, static_cast<double>(sourceSize - 1));
  const int first = static_cast<int>(std::floor(clamped));
  const int second = std::min(first + 1, sourceSize - 1);
  return {first, second, clamped - first};
}

// Mixes each 8-bit channel by itself so that none carries into the next. With a weight from 0 to 1
// the value stays within 255: black and white at 0.5 give 127.5, rounded to 0x80 in each channel.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, double weight) {
  std::uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double value = ((a >> shift) & 0xFF) * (1 - weight) + ((b >> shift) & 0xFF) * weight;
    result |= static_cast<std::uint32_t>(std::lround(value)) << shift;
  }
  return result;
}

}  // namespace

RgbImage screenImage(const Screen& screen) {
  return imageOf(screen, [&screen](std::uint8_t value) { return screen.rgb(value); });
}

// Filters across first, then down. The column taps are the same for every row and are computed
// once; each target row then mixes two source rows into upper and lower, and blends those.
RgbImage scaleSharply(const RgbImage& source, int width, int height) {
  RgbImage target{width, height, {}};
  // An empty source would otherwise give tapOf the clamp bounds 0 and -1, which std::clamp does
  // not allow.
  if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0) {
    target.width = target.height = 0;
    return target;
  }
  target.pixels.resize(static_cast<std::size_t>(width) * height);
  const SharpScale scale = sharpScale(source.width, source.height, width, height);
  // The whole-multiple picture is never made: its pixel i is the source's i / whole.
  const int wideWidth = source.width * scale.wholeX, wideHeight = source.height * scale.wholeY;
  std::vector<Tap> columns(width);
  for (int x = 0; x < width; ++x) {
    columns[x] = tapOf(x, width, wideWidth);
    columns[x].first /= scale.wholeX;
    columns[x].second /= scale.wholeX;
  }
  std::vector<std::uint32_t> upper(width), lower(width);
  for (int y = 0; y < height; ++y) {
    Tap row = tapOf(y, height, wideHeight);
    // Turns rows of the enlarged picture into source rows; the weight stays. For 200 rows shown on
    // 480, wholeY is 2: target row 3 falls between enlarged rows 2 and 3, both source row 1, and
    // stays sharp, while row 4 mixes source rows 1 and 2 with weight 0.25.
    row.first /= scale.wholeY;
    row.second /= scale.wholeY;
    const auto horizontal = [&](int sourceRow, std::vector<std::uint32_t>& out) {
      const std::uint32_t* line =
          &source.pixels[static_cast<std::size_t>(sourceRow) * source.width];
      for (int x = 0; x < width; ++x) {
        const Tap& tap = columns[x];
        out[x] = blend(line[tap.first], line[tap.second], tap.weight);
      }
    };
    horizontal(row.first, upper);
    horizontal(row.second, lower);
    std::uint32_t* out = &target.pixels[static_cast<std::size_t>(y) * width];
    for (int x = 0; x < width; ++x) out[x] = blend(upper[x], lower[x], row.weight);
  }
  return target;
}

// Both divisions round up, so neither side shrinks. A picture too tall for 4:3 is widened instead:
// 320 x 400 keeps its height of 400 and gets (1600 + 2) / 3 = 534 columns.
ImageSize shownSize(int width, int height) {
  const int tall = std::max(height, (width * 3 + 3) / 4);
  return {(tall * 4 + 2) / 3, tall};
}

bool writePng(const Screen& screen, const std::string& path, std::string* error, PngShape shape) {
  return renderToFile(path, error, [&](cairo_write_func_t write, void* closure) {
    RgbImage image = screenImage(screen);
    if (shape == PngShape::Shown) {
      const ImageSize size = shownSize(image.width, image.height);
      // A picture already at its shown size skips the scaling and keeps its pixels as they are.
      if (size.width != image.width || size.height != image.height) {
        image = scaleSharply(image, size.width, size.height);
      }
    }
    cairo_surface_t* surface = surfaceOf(image);
    cairo_status_t status = cairo_surface_status(surface);
    if (status == CAIRO_STATUS_SUCCESS) {
      status = cairo_surface_write_to_png_stream(surface, write, closure);
    }
    // Needed on the error path too; cairo accepts a surface in an error state here.
    cairo_surface_destroy(surface);
    return status;
  });
}

// The drawing calls go unchecked because a cairo object that has failed ignores further calls and
// keeps its error; the statuses are collected at the end.
bool writePdf(const Screen& screen, const std::string& path, std::string* error) {
  return renderToFile(path, error, [&screen](cairo_write_func_t write, void* closure) {
    cairo_surface_t* image = surfaceOf(
        imageOf(screen, [](std::uint8_t value) { return value == 0 ? 0xFFFFFFu : 0x000000u; }));
    cairo_surface_t* page =
        cairo_pdf_surface_create_for_stream(write, closure, kPageWidth, kPageHeight);
    cairo_t* cr = cairo_create(page);
    // A PC monitor showed every mode at 4:3: fit a 4:3 box inside the margins.
    double boxWidth = kPageWidth - 2 * kMargin;
    // On A4 the width decides: 595.28 - 72 = 523.28 points wide and 392.46 high, well under the
    // 769.89 available.
    double boxHeight = boxWidth * 3 / 4;
    if (boxHeight > kPageHeight - 2 * kMargin) {
      boxHeight = kPageHeight - 2 * kMargin;
      boxWidth = boxHeight * 4 / 3;
    }
    // Must come before the scaling, so that the offset is in points and not in screen pixels.
    cairo_translate(cr, (kPageWidth - boxWidth) / 2, (kPageHeight - boxHeight) / 2);
    // One unit is now one emulated pixel, and the axes scale separately: 640 x 200 gets about 0.82
    // by 1.96 points a pixel.
    cairo_scale(cr, boxWidth / screen.width(), boxHeight / screen.height());
    cairo_set_source_surface(cr, image, 0, 0);
    // The filter belongs to the pattern that cairo_set_source_surface has just created, so it has
    // to be set after that call.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_show_page(cr);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    // Makes cairo send the rest of the PDF through write, which must happen before renderToFile
    // uses the bytes. The status checks that follow keep the first error found.
    cairo_surface_finish(page);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(page);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(image);
    cairo_surface_destroy(page);
    cairo_surface_destroy(image);
    return status;
  });
}

bool writeDumpFile(const std::string& path, const std::string& contents, std::string* error) {
  struct stat info;
  // stat follows links, so a link to a FIFO is refused as well. A missing target or a directory
  // goes on to the atomic writer, whose error code supplies any reason.
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    if (error != nullptr) *error = "not a regular file (a FIFO, device or socket): refused";
    return false;
  }
  const int failure = writeFileAtomically(path, contents);
  if (failure == 0) return true;
  if (error != nullptr) *error = std::strerror(failure);
  return false;
}

}  // namespace pendula

// Writes the emulated screen through cairo: a PNG of the picture as shown, and a
// one-page PDF of it in black on white.
#include "platform/screen_image.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

#include "services/screen.h"

namespace pendula {
namespace {

// A4 in PostScript points, and the margin a laser printer cannot print in.
constexpr double kPageWidth = 595.28;
constexpr double kPageHeight = 841.89;
constexpr double kMargin = 36;

// Where cairo's output goes; remembers the system's reason of a failed write.
struct Sink {
  std::FILE* file;
  int error = 0;
};

cairo_status_t writeToSink(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<Sink*>(closure);
  if (sink->error != 0) return CAIRO_STATUS_WRITE_ERROR;
  if (std::fwrite(data, 1, length, sink->file) != length) {
    sink->error = errno != 0 ? errno : EIO;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

using Render = std::function<cairo_status_t(cairo_write_func_t, void*)>;

// Opens `path`, lets `render` write it through cairo's stream interface and
// closes it; on failure removes the partial file and says why.
bool writeFile(const std::string& path, std::string* error, const Render& render) {
  errno = 0;
  Sink sink{std::fopen(path.c_str(), "wb")};
  if (sink.file == nullptr) {
    if (error != nullptr) *error = std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  const cairo_status_t status = render(writeToSink, &sink);
  if (std::fclose(sink.file) != 0 && sink.error == 0) sink.error = errno != 0 ? errno : EIO;
  if (status == CAIRO_STATUS_SUCCESS && sink.error == 0) return true;
  std::remove(path.c_str());
  if (error != nullptr) {
    *error = sink.error != 0 ? std::strerror(sink.error) : cairo_status_to_string(status);
  }
  return false;
}

// An RGB image of the screen; `colourOf` turns a pixel value into 0xRRGGBB.
cairo_surface_t* screenSurface(const Screen& screen,
                               const std::function<std::uint32_t(std::uint8_t)>& colourOf) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, screen.width(), screen.height());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
  // The palette has at most 16 entries: look each value up once.
  std::uint32_t colours[256];
  for (int value = 0; value < 256; ++value) colours[value] = colourOf(std::uint8_t(value));
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const auto& pixels = screen.pixels();
  for (int y = 0; y < screen.height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
    const std::uint8_t* source = &pixels[std::size_t(y) * screen.width()];
    for (int x = 0; x < screen.width(); ++x) row[x] = colours[source[x]];
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace

bool writePng(const Screen& screen, const std::string& path, std::string* error) {
  return writeFile(path, error, [&screen](cairo_write_func_t write, void* closure) {
    cairo_surface_t* image =
        screenSurface(screen, [&screen](std::uint8_t value) { return screen.rgb(value); });
    cairo_status_t status = cairo_surface_status(image);
    if (status == CAIRO_STATUS_SUCCESS) {
      status = cairo_surface_write_to_png_stream(image, write, closure);
    }
    cairo_surface_destroy(image);
    return status;
  });
}

bool writePdf(const Screen& screen, const std::string& path, std::string* error) {
  return writeFile(path, error, [&screen](cairo_write_func_t write, void* closure) {
    cairo_surface_t* image = screenSurface(
        screen, [](std::uint8_t value) { return value == 0 ? 0xFFFFFFu : 0x000000u; });
    cairo_surface_t* page =
        cairo_pdf_surface_create_for_stream(write, closure, kPageWidth, kPageHeight);
    cairo_t* cr = cairo_create(page);
    // A PC monitor showed every mode at 4:3: fit a 4:3 box inside the margins.
    double boxWidth = kPageWidth - 2 * kMargin;
    double boxHeight = boxWidth * 3 / 4;
    if (boxHeight > kPageHeight - 2 * kMargin) {
      boxHeight = kPageHeight - 2 * kMargin;
      boxWidth = boxHeight * 4 / 3;
    }
    cairo_translate(cr, (kPageWidth - boxWidth) / 2, (kPageHeight - boxHeight) / 2);
    cairo_scale(cr, boxWidth / screen.width(), boxHeight / screen.height());
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_show_page(cr);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(page);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(page);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(image);
    cairo_surface_destroy(page);
    cairo_surface_destroy(image);
    return status;
  });
}

}  // namespace pendula

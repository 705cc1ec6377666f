// The surfaces a Figure is drawn on, and the bytes or pixels they give.
#include "lab/figure/plot_target.h"

#include <cairo-pdf.h>
#include <plplot.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lab/figure/plot_svg_image.h"

namespace pendula::lab {

namespace {

// The sheet the layout is made for: A5 landscape, 210 mm wide.
constexpr double kSheetWidthInches = 210.0 / 25.4;

// Cairo hands over its output in pieces, and each is appended to the std::string behind `closure`.
// PDF surfaces and PNG encoding both write through it, so that string must outlive the writing.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// `count` goes in as the room in both arrays and comes back as the number of devices PLplot
// listed.
bool deviceAvailable(const char* name) {
  std::vector<const char*> menu(256), devices(256);
  const char** menuArray = menu.data();
  const char** deviceArray = devices.data();
  int count = static_cast<int>(devices.size());
  plgDevs(&menuArray, &deviceArray, &count);
  for (int i = 0; i < count; ++i) {
    if (deviceArray[i] != nullptr && std::strcmp(deviceArray[i], name) == 0) return true;
  }
  return false;
}

}  // namespace

// Destroying a PDF surface can still write to pdfBytes_, which is alive here because members go
// only after this body. The SVG buffer comes from open_memstream, so it is released with free.
PlotTarget::~PlotTarget() {
  if (context_) cairo_destroy(context_);
  if (surface_) cairo_surface_destroy(surface_);
  std::free(svgBuffer_);
}

std::string PlotTarget::prepare() {
  const char* device = format_ == PictureFormat::Svg ? "svg" : "extcairo";
  if (!deviceAvailable(device)) {
    return std::string("PLplot has no \"") + device + "\" device: install plplot-driver-cairo";
  }
  if (format_ == PictureFormat::Png) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size_.width, size_.height);
  } else if (format_ == PictureFormat::Pdf) {
    surface_ =
        cairo_pdf_surface_create_for_stream(appendToString, &pdfBytes_, size_.width, size_.height);
  }
  // Cairo reports a failed creation through the surface's status, not through a null pointer. For
  // SVG there is no surface to check.
  if (surface_ && cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    return std::string("cannot make the picture: ") +
           cairo_status_to_string(cairo_surface_status(surface_));
  }
  if (surface_) {
    // The cairo driver draws on whatever the surface holds: a white page first.
    context_ = cairo_create(surface_);
    cairo_set_source_rgb(context_, 1, 1, 1);
    cairo_paint(context_);
  }
  plsdev(device);
  if (format_ == PictureFormat::Svg) {
    // The stream keeps the addresses of these two members and updates them on each flush and on
    // close, so the target must stay where it is while the stream is open.
    svgFile_ = open_memstream(&svgBuffer_, &svgLength_);
    if (!svgFile_) return std::string("cannot make the picture: ") + std::strerror(errno);
    plsfile(svgFile_);
  }
  // The resolution follows the width, so text and ticks, which PLplot sizes in millimetres, keep
  // their proportion to the picture. A width of 1240 gives about 150 dpi.
  const double dpi = size_.width / kSheetWidthInches;
  plspage(dpi, dpi, size_.width, size_.height, 0, 0);
  return "";
}

void PlotTarget::attach() {
  if (context_) pl_cmd(PLESC_DEVINIT, context_);
}

// On cairo the layer is painted at once; for SVG it is encoded as PNG and kept with its position
// in the document until finish().
void PlotTarget::paintLayer(const RasterLayer& layer, const RasterFrame& frame) {
  cairo_surface_flush(layer.surface());
  if (context_) {
    cairo_save(context_);
    // The frame is in picture units from the top-left corner, so any transform the driver has set
    // must not apply. The save and restore around this give the driver its own state back.
    cairo_identity_matrix(context_);
    cairo_translate(context_, frame.left, frame.top);
    // One layer pixel becomes one user unit: 1200 columns over a width of 600 scale by 0.5.
    cairo_scale(context_, frame.width / frame.columns, frame.height / frame.rows);
    cairo_set_source_surface(context_, layer.surface(), 0, 0);
    cairo_paint(context_);
    cairo_restore(context_);
    return;
  }
  std::string png;
  cairo_surface_write_to_png_stream(layer.surface(), appendToString, &png);
  // svgLength_ is current only after a flush; without it the layer would land too early in the
  // document.
  std::fflush(svgFile_);
  insertions_.push_back({svgLength_, svgImageElement(png, frame.left, frame.top, frame.width,
                                                     frame.height, size_.height)});
}

std::vector<std::uint32_t> PlotTarget::pixels() {
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(size_.width) * size_.height);
  for (int y = 0; y < size_.height; ++y) {
    // Rows are copied one by one because cairo's stride may be longer than the row's pixels.
    std::memcpy(&rgb[static_cast<std::size_t>(y) * size_.width], data + std::ptrdiff_t{y} * stride,
                sizeof(std::uint32_t) * size_.width);
  }
  // The image's pixels are native 32-bit words whose top byte cairo leaves undefined.
  for (std::uint32_t& pixel : rgb) pixel &= 0xFFFFFF;
  return rgb;
}

std::string PlotTarget::finish() {
  if (format_ == PictureFormat::Svg) {
    // The driver has closed the memory stream; the buffer holds the whole document.
    std::string svg(svgBuffer_ ? svgBuffer_ : "", svgLength_);
    // Going from the last insertion to the first keeps the earlier offsets valid: with layers at
    // 100 and 300, inserting at 300 first leaves 100 unmoved. Layers at the same offset also keep
    // their painting order.
    for (auto it = insertions_.rbegin(); it != insertions_.rend(); ++it) {
      svg.insert(std::min(it->first, svg.size()), it->second);
    }
    return svg;
  }
  cairo_surface_flush(surface_);
  if (format_ == PictureFormat::Png) {
    std::string png;
    cairo_surface_write_to_png_stream(surface_, appendToString, &png);
    return png;
  }
  cairo_destroy(context_);
  context_ = nullptr;
  // Finishing the surface writes the rest of the PDF into pdfBytes_, so it must come before the
  // bytes are returned.
  cairo_surface_finish(surface_);
  return pdfBytes_;
}

}  // namespace pendula::lab

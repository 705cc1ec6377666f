// Looking into rendered pictures: the pixels of a PNG, the plot area of a panel, a mask
// of where a series lies, and the texts of an SVG.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lab/figure/plot_render.h"

namespace pendula::lab::testing {

// An RGB picture decoded from PNG bytes.
class Picture {
 public:
  explicit Picture(const std::string& png) {
    struct Reader {
      const std::string* bytes;
      std::size_t offset;
    } reader{&png, 0};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
          auto* r = static_cast<Reader*>(closure);
          if (r->offset + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
          std::memcpy(data, r->bytes->data() + r->offset, length);
          r->offset += length;
          return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
      width_ = cairo_image_surface_get_width(surface);
      height_ = cairo_image_surface_get_height(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      const unsigned char* data = cairo_image_surface_get_data(surface);
      pixels_.resize(static_cast<std::size_t>(width_) * height_);
      for (int y = 0; y < height_; ++y) {
        std::memcpy(&pixels_[static_cast<std::size_t>(y) * width_], data + y * stride, width_ * 4);
      }
    }
    cairo_surface_destroy(surface);
  }
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb at(int x, int y) const {
    const std::uint32_t p = pixels_[static_cast<std::size_t>(y) * width_ + x];
    return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
            static_cast<int>(p & 255)};
  }

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

inline bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// A yes/no picture of where a series may show: drawn with a wide pen from the data
// mapped through the panel's frame.
class Mask {
 public:
  Mask(int width, int height)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height)),
        width_(width),
        height_(height) {}
  ~Mask() { cairo_surface_destroy(surface_); }
  Mask(const Mask&) = delete;
  Mask& operator=(const Mask&) = delete;

  // The path through the points, cut where `cut(i)` says the step from i-1 to i is no
  // part of the curve; `pen` is the width in pixels.
  void addPath(const PanelFrame& frame, const std::vector<float>& x, const std::vector<float>& y,
               double pen, const std::function<bool(std::size_t)>& cut = nullptr) {
    cairo_t* cr = cairo_create(surface_);
    cairo_set_line_width(cr, pen);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double px = mapX(frame, x[i]), py = mapY(frame, y[i]);
      if (i == 0 || (cut && cut(i))) {
        cairo_move_to(cr, px, py);
      }
      cairo_line_to(cr, px, py);
    }
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
  }

  bool covers(int x, int y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    return data[y * cairo_image_surface_get_stride(surface_) + x] > 0;
  }

  static double mapX(const PanelFrame& f, double x) {
    return f.area.left + (x - f.x.min) / (f.x.max - f.x.min) * f.area.width;
  }
  static double mapY(const PanelFrame& f, double y) {
    return f.area.top + (f.y.max - y) / (f.y.max - f.y.min) * f.area.height;
  }

 private:
  cairo_surface_t* surface_;
  int width_, height_;
};

// Counts of the pixels of `colour` inside the plot area (`inset` pixels in from its
// frame, a few by default, more for black that the ticks share): those inside the mask
// and those outside it.
struct ColourCount {
  int inside = 0;
  int outside = 0;
};
inline ColourCount countColour(const Picture& picture, const PanelFrame& frame, Rgb colour,
                               const Mask& mask, int tolerance = 24, int inset = 3) {
  ColourCount count;
  const int x0 = static_cast<int>(std::ceil(frame.area.left)) + inset;
  const int y0 = static_cast<int>(std::ceil(frame.area.top)) + inset;
  const int x1 = static_cast<int>(frame.area.left + frame.area.width) - inset;
  const int y1 = static_cast<int>(frame.area.top + frame.area.height) - inset;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (!near(picture.at(x, y), colour, tolerance)) continue;
      (mask.covers(x, y) ? count.inside : count.outside)++;
    }
  }
  return count;
}

// The texts of an SVG document: each <text> element's characters, entities decoded.
inline std::vector<std::string> svgTexts(const std::string& svg) {
  std::vector<std::string> texts;
  std::size_t at = 0;
  while ((at = svg.find("<text", at)) != std::string::npos) {
    const std::size_t end = svg.find("</text>", at);
    if (end == std::string::npos) break;
    std::string text;
    bool inTag = false;
    for (std::size_t i = svg.find('>', at) + 1; i < end; ++i) {
      const char c = svg[i];
      if (c == '<') inTag = true;
      if (!inTag) {
        if (c == '&' && svg.compare(i, 3, "&#x") == 0) {
          const std::size_t semi = svg.find(';', i);
          const unsigned long code = std::stoul(svg.substr(i + 3, semi - i - 3), nullptr, 16);
          if (code < 0x80) {
            text += static_cast<char>(code);
          } else if (code < 0x800) {
            text += static_cast<char>(0xC0 | (code >> 6));
            text += static_cast<char>(0x80 | (code & 63));
          } else {
            text += static_cast<char>(0xE0 | (code >> 12));
            text += static_cast<char>(0x80 | ((code >> 6) & 63));
            text += static_cast<char>(0x80 | (code & 63));
          }
          i = semi;
        } else {
          text += c;
        }
      }
      if (c == '>') inTag = false;
    }
    texts.push_back(text);
    at = end;
  }
  return texts;
}

// The number of pages of a PDF: its page objects.
inline int pdfPageCount(const std::string& pdf) {
  int pages = 0;
  for (std::size_t at = 0; (at = pdf.find("/Type /Page", at)) != std::string::npos; ++at) {
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  }
  return pages;
}

}  // namespace pendula::lab::testing

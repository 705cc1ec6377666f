// Inline PNG images for SVG documents.
#include "lab/figure/plot_svg_image.h"

#include <cstdio>

namespace pendula::lab {

// Packs each three bytes into a 24-bit number and writes it as four 6-bit digits, so the text is a
// third longer than the input. The one or two bytes left at the end give a shorter group filled up
// with '='. Empty input gives empty text.
std::string base64(std::string_view bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    text += alphabet[v >> 18];
    text += alphabet[(v >> 12) & 63];
    text += alphabet[(v >> 6) & 63];
    text += alphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing low bytes count as zero bits. The single byte 77 ("M") gives digits 19 and 16,
    // so "TQ=="; the two bytes of "Ma" give "TWE=".
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    text += alphabet[v >> 18];
    text += alphabet[(v >> 12) & 63];
    text += rest == 2 ? alphabet[(v >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

// The matrix sends y to pageHeight - y: on a page 600 high, y = 50 becomes 550, which the driver's
// flipped group turns back into 50.
std::string svgImageElement(std::string_view png, double left, double top, double width,
                            double height, double pageHeight) {
  char frame[256];
  std::snprintf(frame, sizeof frame,
                "<g transform=\"matrix(1 0 0 -1 0 %.3f)\"><image x=\"%.3f\" y=\"%.3f\" "
                "width=\"%.3f\" height=\"%.3f\" preserveAspectRatio=\"none\" ",
                pageHeight, left, top, width, height);
  // The image data has no fixed length, so it is joined as a string outside the buffer.
  return std::string(frame) + "xlink:href=\"data:image/png;base64," + base64(png) + "\"/></g>\n";
}

}  // namespace pendula::lab

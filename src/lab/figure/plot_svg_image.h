// A raster layer as an SVG image element: the PNG bytes inline, base64-encoded.
#pragma once

#include <string>
#include <string_view>

namespace pendula::lab {

std::string base64(std::string_view bytes);

// An <image> of `png` over the rectangle (left, top, width, height), in the picture's
// units from its top-left corner. PLplot's SVG driver draws inside a group that flips
// y upwards, so the element undoes that flip for a document `pageHeight` high.
std::string svgImageElement(std::string_view png, double left, double top, double width,
                            double height, double pageHeight);

}  // namespace pendula::lab

// Picture formats by file name, their default sizes and sizes as text.
#include "lab/figure/plot_figure.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace pendula::lab {

std::optional<PictureFormat> formatOfFileName(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  // A dot before a later slash belongs to a directory, as in "run.1/plot", and names no format.
  if (dot == std::string::npos || fileName.find('/', dot) != std::string::npos) {
    return std::nullopt;
  }
  std::string extension = fileName.substr(dot + 1);
  // The unsigned char parameter matters: tolower is undefined for most negative values, which a
  // plain char may hold.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "png") return PictureFormat::Png;
  if (extension == "pdf") return PictureFormat::Pdf;
  if (extension == "svg") return PictureFormat::Svg;
  return std::nullopt;
}

PictureSize defaultSize(PictureFormat format) {
  // A5 landscape is 210 mm x 148 mm, in points of 1/72 inch.
  if (format == PictureFormat::Pdf) return {595, 420};
  return {1600, 1000};
}

std::optional<PictureSize> pictureSizeNamed(const std::string& text) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return std::nullopt;
  PictureSize size;
  const char* end = text.data() + text.size();
  const auto w = std::from_chars(text.data(), text.data() + x, size.width);
  const auto h = std::from_chars(text.data() + x + 1, end, size.height);
  // Each number must use up its whole side: "1600x1000px" fails because h stops before the end,
  // "x1000" because w finds no digits. A number too large for int sets ec.
  if (w.ec != std::errc() || w.ptr != text.data() + x || h.ec != std::errc() || h.ptr != end) {
    return std::nullopt;
  }
  // from_chars accepts a minus sign, so the lower bound is also what rejects "-200x300".
  if (size.width < 100 || size.height < 100 || size.width > 10000 || size.height > 10000) {
    return std::nullopt;
  }
  return size;
}

}  // namespace pendula::lab

// Picture formats by file name, and their default sizes.
#include "lab/figure/plot_figure.h"

#include <algorithm>
#include <cctype>

namespace pendula::lab {

std::optional<PictureFormat> formatOfFileName(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || fileName.find('/', dot) != std::string::npos) {
    return std::nullopt;
  }
  std::string extension = fileName.substr(dot + 1);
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

}  // namespace pendula::lab

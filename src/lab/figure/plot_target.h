// Where a picture is drawn: a cairo surface of ours (PNG, PDF) or PLplot's SVG driver
// writing into memory, and what comes out of it once PLplot is done.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "lab/figure/plot_figure.h"
#include "lab/figure/plot_raster.h"

namespace pendula::lab {

class PlotTarget {
 public:
  PlotTarget(PictureFormat format, PictureSize size) : format_(format), size_(size) {}
  ~PlotTarget();
  PlotTarget(const PlotTarget&) = delete;
  PlotTarget& operator=(const PlotTarget&) = delete;

  // Chooses the device and the page before plinit; the error, or empty.
  std::string prepare();
  // Hands our cairo context to the driver, after plinit.
  void attach();
  // Paints a raster layer at its place in the picture, between what PLplot has drawn
  // so far and what it draws next.
  void paintLayer(const RasterLayer& layer, const RasterFrame& frame);
  // After plend1, for a PNG: the image's pixels as 0xRRGGBB, row by row.
  std::vector<std::uint32_t> pixels();
  // After plend1: the file's bytes.
  std::string finish();

 private:
  PictureFormat format_;
  PictureSize size_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* context_ = nullptr;
  std::string pdfBytes_;
  std::FILE* svgFile_ = nullptr;
  char* svgBuffer_ = nullptr;
  std::size_t svgLength_ = 0;
  std::vector<std::pair<std::size_t, std::string>> insertions_;
};

}  // namespace pendula::lab

// The raster drawing of lines, boxes, circles and points into the picture, clipped to the viewport.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

#include "services/runtime/errors.h"
#include "services/screen/screen.h"
#include "services/screen/screen_internal.h"

namespace pendula {

using screen_internal::kIllegalFunctionCall;
using screen_internal::roundClamped;

namespace {

// Beyond this radius the exact midpoint stepping would need too many steps or
// overflow 64 bits; such circles are sampled across the viewport instead.
constexpr long long kMidpointRadiusLimit = 1 << 14;

bool isNumber(float value) { return !std::isnan(value); }

// The box of a drawing that touched no pixel.
constexpr PixelBox kNoPixels{1, 1, 0, 0};

// The picture clipped to the viewport, for the inner loops of the drawing. Kept in
// locals: byte stores into the picture could otherwise alias the screen's members
// and force them to be reloaded at every pixel.
struct Raster {
  std::uint8_t* pixels;
  long long width;
  long long left, top, right, bottom;
  std::uint8_t colour;
  std::uint64_t changes = 0;

  void plot(long long x, long long y) {
    if (x < left || x > right || y < top || y > bottom) return;
    std::uint8_t& target = pixels[y * width + x];
    changes += target != colour;
    target = colour;
  }
};

// Bresenham's line. The pixel at step i along the major axis is offset on the minor
// axis by round(i * minor / major), ties away from the start; the start is always
// the left (or upper) end, so a line covers the same pixels in either direction.
// Only the steps whose major coordinate lies inside the viewport are visited. The
// offsets of the visible pixels go to `offsets`.
void traceSegment(const Raster& raster, long long x0, long long y0, long long x1, long long y1,
                  std::vector<long long>& offsets) {
  const bool xMajor = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
  if (!xMajor) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  // Now "x" is the major axis, increasing from x0 to x1.
  const long long major = x1 - x0;
  const long long minor = std::llabs(y1 - y0);
  const long long minorStep = y1 >= y0 ? 1 : -1;
  const long long first = std::max(0LL, (xMajor ? raster.left : raster.top) - x0);
  const long long last = std::min(major, (xMajor ? raster.right : raster.bottom) - x0);
  if (first > last) return;
  const long long denominator = 2 * major;
  const long long numerator = 2 * first * minor + major;
  long long y = y0 + minorStep * (numerator / denominator);
  long long remainder = numerator % denominator;
  const long long minorLow = xMajor ? raster.top : raster.left;
  const long long minorHigh = xMajor ? raster.bottom : raster.right;
  const long long majorStride = xMajor ? 1 : raster.width;
  const long long minorStride = xMajor ? raster.width : 1;
  // The pixel's offset is kept up to date by steps, never multiplied out.
  long long offset = (x0 + first) * majorStride + y * minorStride;
  const long long minorOffsetStep = minorStep * minorStride;
  const long long twiceMinor = 2 * minor;
  for (long long steps = last - first; steps >= 0; --steps) {
    if (y >= minorLow && y <= minorHigh) offsets.push_back(offset);
    offset += majorStride;
    remainder += twiceMinor;
    if (remainder >= denominator) {
      remainder -= denominator;
      y += minorStep;
      offset += minorOffsetStep;
    }
  }
}

// The visible pixels of the last few segments drawn: the pendula draw the axle at the
// same place in every pass and erase each rod where the pass before drew it.
struct SegmentCache {
  struct Entry {
    std::array<long long, 9> key{};
    std::vector<long long> offsets;
  };
  std::array<Entry, 8> entries;
  std::size_t next = 0;

  const std::vector<long long>& offsetsOf(const Raster& raster, long long x0, long long y0,
                                          long long x1, long long y1) {
    const std::array<long long, 9> key = {
        x0, y0, x1, y1, raster.left, raster.top, raster.right, raster.bottom, raster.width};
    for (const Entry& entry : entries) {
      bool same = !entry.offsets.empty();
      for (std::size_t i = 0; same && i < key.size(); ++i) same = entry.key[i] == key[i];
      if (same) return entry.offsets;
    }
    Entry& entry = entries[next];
    next = (next + 1) % entries.size();
    entry.key = key;
    entry.offsets.clear();
    traceSegment(raster, x0, y0, x1, y1, entry.offsets);
    return entry.offsets;
  }
};

void drawSegment(Raster& raster, long long x0, long long y0, long long x1, long long y1) {
  // The start is the left (or upper) end whichever way the line is given.
  const bool xMajor = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
  if (xMajor ? x0 > x1 : y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  if (x0 == x1 && y0 == y1) {
    raster.plot(x0, y0);
    return;
  }
  thread_local SegmentCache cache;
  std::uint8_t* const pixels = raster.pixels;
  const std::uint8_t colour = raster.colour;
  std::uint64_t changes = 0;
  for (const long long offset : cache.offsetsOf(raster, x0, y0, x1, y1)) {
    std::uint8_t& target = pixels[offset];
    changes += target != colour;
    target = colour;
  }
  raster.changes += changes;
}

// The midpoint ellipse: region 1 steps x while the slope is above -1, region 2
// steps y; decision values are kept four times larger to stay whole numbers. `plot4`
// gets the offsets from the centre.
template <class Plot4>
void traceEllipse(long long rx, long long ry, Plot4&& plot4) {
  const long long a2 = rx * rx, b2 = ry * ry;
  long long x = 0, y = ry;
  long long dx = 0, dy = 2 * a2 * y;
  long long d1 = 4 * b2 - 4 * a2 * ry + a2;
  while (dx < dy) {
    plot4(x, y);
    ++x;
    dx += 2 * b2;
    if (d1 < 0) {
      d1 += 4 * (dx + b2);
    } else {
      --y;
      dy -= 2 * a2;
      d1 += 4 * (dx - dy + b2);
    }
  }
  long long d2 = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * (y - 1) * (y - 1) - 4 * a2 * b2;
  while (y >= 0) {
    plot4(x, y);
    --y;
    dy -= 2 * a2;
    if (d2 > 0) {
      d2 += 4 * (a2 - dy);
    } else {
      ++x;
      dx += 2 * b2;
      d2 += 4 * (dx - dy + a2);
    }
  }
}

// The pixels of one ellipse outline, each once, as offsets from the centre. A pixel
// that the tracing plots twice changes nothing the second time, so plotting each once
// gives the same picture and the same count of changed pixels.
struct EllipseOutline {
  long long rx = -1, ry = -1;
  std::vector<std::pair<long long, long long>> points;
};

const EllipseOutline& ellipseOutline(long long rx, long long ry) {
  // The pendula draw circles of one size over and over: the last outline is kept.
  thread_local EllipseOutline outline;
  if (outline.rx == rx && outline.ry == ry) return outline;
  outline.rx = rx;
  outline.ry = ry;
  outline.points.clear();
  traceEllipse(rx, ry, [&](long long x, long long y) {
    outline.points.insert(outline.points.end(), {{x, y}, {-x, y}, {x, -y}, {-x, -y}});
  });
  std::sort(outline.points.begin(), outline.points.end());
  outline.points.erase(std::unique(outline.points.begin(), outline.points.end()),
                       outline.points.end());
  return outline;
}

void drawEllipse(Raster& raster, long long cx, long long cy, long long rx, long long ry) {
  const EllipseOutline& outline = ellipseOutline(rx, ry);
  if (cx - rx >= raster.left && cx + rx <= raster.right && cy - ry >= raster.top &&
      cy + ry <= raster.bottom) {
    // Wholly inside the viewport: no clipping per pixel.
    std::uint8_t* const centre = raster.pixels + cy * raster.width + cx;
    const long long width = raster.width;
    const std::uint8_t colour = raster.colour;
    std::uint64_t changes = 0;
    for (const auto& [x, y] : outline.points) {
      std::uint8_t& target = centre[y * width + x];
      changes += target != colour;
      target = colour;
    }
    raster.changes += changes;
    return;
  }
  for (const auto& [x, y] : outline.points) raster.plot(cx + x, cy + y);
}

// A circle too large for the midpoint stepping: its outline is sampled at every
// viewport column and row, which keeps it closed where it crosses the viewport.
void drawLargeEllipse(Raster& raster, long long cx, long long cy, long long rx, long long ry) {
  for (long long x = raster.left; x <= raster.right; ++x) {
    const long double t = static_cast<long double>(x - cx) / rx;
    if (t < -1 || t > 1) continue;
    const long double half = ry * std::sqrt(1 - t * t);
    raster.plot(x, roundClamped(cy + half));
    raster.plot(x, roundClamped(cy - half));
  }
  for (long long y = raster.top; y <= raster.bottom; ++y) {
    const long double t = static_cast<long double>(y - cy) / ry;
    if (t < -1 || t > 1) continue;
    const long double half = rx * std::sqrt(1 - t * t);
    raster.plot(roundClamped(cx + half), y);
    raster.plot(roundClamped(cx - half), y);
  }
}

}  // namespace

int Screen::drawColour(int colour) const {
  if (colour < 0) raiseError(kIllegalFunctionCall);
  if (colour == 0) return 0;
  if (mode_->colours == 2) return 1;
  return std::min(colour, 15);
}

void Screen::setPixel(int x, int y, int colour) {
  if (x < viewLeft_ || x > viewRight_ || y < viewTop_ || y > viewBottom_) return;
  std::uint8_t& target = pixels_[std::size_t(y) * mode_->width + x];
  version_ += target != colour;
  target = static_cast<std::uint8_t>(colour);
}

void Screen::fillRect(long long left, long long top, long long right, long long bottom,
                      std::uint8_t colour) {
  left = std::max<long long>(left, viewLeft_);
  top = std::max<long long>(top, viewTop_);
  right = std::min<long long>(right, viewRight_);
  bottom = std::min<long long>(bottom, viewBottom_);
  std::uint8_t* pixels = pixels_.data();
  const long long width = mode_->width;
  std::uint64_t changes = 0;
  for (long long y = top; y <= bottom; ++y) {
    for (long long x = left; x <= right; ++x) {
      changes += pixels[y * width + x] != colour;
      pixels[y * width + x] = colour;
    }
  }
  version_ += changes;
}

PixelBox Screen::drawLine(WindowPoint from, WindowPoint to, int colour, LineShape shape) {
  requireGraphics();
  const auto value = static_cast<std::uint8_t>(drawColour(colour));
  if (!isNumber(from.x) || !isNumber(from.y) || !isNumber(to.x) || !isNumber(to.y)) {
    return kNoPixels;
  }
  const long long x0 = pixelX(from.x), y0 = pixelY(from.y);
  const long long x1 = pixelX(to.x), y1 = pixelY(to.y);
  const long long left = std::min(x0, x1), right = std::max(x0, x1);
  const long long top = std::min(y0, y1), bottom = std::max(y0, y1);
  switch (shape) {
    case LineShape::Line: {
      Raster raster{pixels_.data(), mode_->width, viewLeft_, viewTop_,
                    viewRight_,     viewBottom_,  value};
      drawSegment(raster, x0, y0, x1, y1);
      version_ += raster.changes;
      break;
    }
    case LineShape::Box:
      fillRect(left, top, right, top, value);
      fillRect(left, bottom, right, bottom, value);
      fillRect(left, top, left, bottom, value);
      fillRect(right, top, right, bottom, value);
      break;
    case LineShape::FilledBox:
      fillRect(left, top, right, bottom, value);
      break;
  }
  return {left, top, right, bottom};
}

PixelBox Screen::drawCircle(WindowPoint centre, float radius, int colour) {
  requireGraphics();
  const auto value = static_cast<std::uint8_t>(drawColour(colour));
  if (!isNumber(centre.x) || !isNumber(centre.y) || !isNumber(radius)) return kNoPixels;
  const long long cx = pixelX(centre.x), cy = pixelY(centre.y);
  const auto [rx, ry] = circleRadii(radius);
  const PixelBox box{cx - rx, cy - ry, cx + rx, cy + ry};
  // Nothing to draw when the circle's bounding box misses the viewport.
  if (cx + rx < viewLeft_ || cx - rx > viewRight_ || cy + ry < viewTop_ || cy - ry > viewBottom_) {
    return box;
  }
  Raster raster{pixels_.data(), mode_->width, viewLeft_, viewTop_, viewRight_, viewBottom_, value};
  if (rx == 0 || ry == 0) {
    drawSegment(raster, cx - rx, cy - ry, cx + rx, cy + ry);
  } else if (rx > kMidpointRadiusLimit || ry > kMidpointRadiusLimit) {
    drawLargeEllipse(raster, cx, cy, rx, ry);
  } else {
    drawEllipse(raster, cx, cy, rx, ry);
  }
  version_ += raster.changes;
  return box;
}

void Screen::drawLineWithin(WindowPoint from, WindowPoint to, int colour,
                            std::span<const PixelBox> boxes) {
  requireGraphics();
  const auto value = static_cast<std::uint8_t>(drawColour(colour));
  if (!isNumber(from.x) || !isNumber(from.y) || !isNumber(to.x) || !isNumber(to.y)) return;
  const long long x0 = pixelX(from.x), y0 = pixelY(from.y);
  const long long x1 = pixelX(to.x), y1 = pixelY(to.y);
  for (const PixelBox& box : boxes) {
    Raster raster{pixels_.data(),
                  mode_->width,
                  std::max<long long>(viewLeft_, box.left),
                  std::max<long long>(viewTop_, box.top),
                  std::min<long long>(viewRight_, box.right),
                  std::min<long long>(viewBottom_, box.bottom),
                  value};
    if (raster.left > raster.right || raster.top > raster.bottom) continue;
    drawSegment(raster, x0, y0, x1, y1);
    version_ += raster.changes;
  }
}

void Screen::plotPoint(WindowPoint point) {
  requireGraphics();
  if (!isNumber(point.x) || !isNumber(point.y)) return;
  const long long x = pixelX(point.x), y = pixelY(point.y);
  if (x < viewLeft_ || x > viewRight_ || y < viewTop_ || y > viewBottom_) return;
  setPixel(int(x), int(y), drawColour(mode_->textColour));
}

}  // namespace pendula

// The emulated PC screen: mode table, text output with print zones and scrolling,
// the viewport and logical window, and the raster drawing of lines, boxes, circles
// and points into the picture of palette indices.
#include "services/screen/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "services/runtime/errors.h"
#include "services/runtime/number_forms.h"

namespace pendula {
namespace {

constexpr int kIllegalFunctionCall = 5;
constexpr int kColumns = 80;

constexpr std::array<ModeInfo, 5> kModes{{
    // mode, width, height, cell, rows, colours, circle factor, text colour
    {kStartupTextMode, 640, 400, 8, 16, 25, 16, 256, 7},
    {kModeCga, 640, 200, 8, 8, 25, 2, 107, 1},
    {kModeHercules, 720, 348, 9, 14, 25, 2, 166, 1},
    {kModeEga, 640, 350, 8, 14, 25, 16, 187, 15},
    {kModeVga, 640, 480, 8, 16, 30, 16, 256, 15},
}};

// The standard 16-colour palette of CGA/EGA/VGA text and graphics.
constexpr std::array<std::uint32_t, 16> kPalette{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Pixel coordinates are kept within this bound before any integer arithmetic, so
// no conversion overflows and the products of the line stepping fit 64 bits.
constexpr long double kCoordinateLimit = 1 << 24;

// Beyond this radius the exact midpoint stepping would need too many steps or
// overflow 64 bits; such circles are sampled across the viewport instead.
constexpr long long kMidpointRadiusLimit = 1 << 14;

// The nearest integer, ties to even, of a value kept inside the coordinate bound.
long long roundClamped(long double value) {
  value = std::clamp(value, -kCoordinateLimit, kCoordinateLimit);
  // rint rounds in the default mode, ties to even; the whole number it gives is exact
  // in double, whose conversion needs no switch of the x87 rounding mode.
  return static_cast<long long>(static_cast<double>(std::rint(value)));
}

bool isNumber(float value) { return !std::isnan(value); }

// The box of a drawing that touched no pixel.
constexpr PixelBox kNoPixels{1, 1, 0, 0};

}  // namespace

const ModeInfo* findMode(int mode) {
  for (const auto& info : kModes) {
    if (info.mode == mode) return &info;
  }
  return nullptr;
}

Screen::Screen(const FontSet& fonts)
    : fonts_(fonts), mode_(findMode(kStartupTextMode)), rows_(mode_->rows) {
  clearAll();
  viewRight_ = width() - 1;
  viewBottom_ = height() - 1;
}

// ---- modes and geometry ----

void Screen::setScreenMode(int mode) {
  const ModeInfo* info = findMode(mode);
  if (info == nullptr || (mode != kStartupTextMode && !acceptedModes_.contains(mode))) {
    raiseError(kIllegalFunctionCall);
  }
  mode_ = info;
  rows_ = info->rows;
  viewportSet_ = false;
  viewLeft_ = viewTop_ = 0;
  viewRight_ = width() - 1;
  viewBottom_ = height() - 1;
  windowSet_ = false;
  ++layoutVersion_;
  clearAll();
}

void Screen::setTextSize(int columns, int rows) {
  if (columns != kColumns || rows != mode_->rows) raiseError(kIllegalFunctionCall);
}

void Screen::clearAll() {
  pixels_.assign(std::size_t(width()) * height(), 0);
  text_.assign(std::size_t(rows_) * kColumns, ' ');
  row_ = 1;
  column_ = 1;
  wrapPending_ = false;
  ++version_;
}

// ---- text ----

void Screen::moveCursor(std::optional<int> row, std::optional<int> column) {
  const int newRow = row.value_or(row_);
  const int newColumn = column.value_or(column_);
  if (newRow < 1 || newRow > rows_ || newColumn < 1 || newColumn > kColumns) {
    raiseError(kIllegalFunctionCall);
  }
  row_ = newRow;
  column_ = newColumn;
  wrapPending_ = false;
}

void Screen::printItem(std::string_view text, After after) {
  const int rest = wrapPending_ ? 0 : kColumns - column_ + 1;
  if (!text.empty() && int(text.size()) > rest && (column_ > 1 || wrapPending_)) lineEnd();
  for (char c : text) putCharacter(static_cast<std::uint8_t>(c));
  switch (after) {
    case After::Nothing:
      break;
    case After::NextZone:
      nextZone();
      break;
    case After::LineEnd:
      lineEnd();
      break;
  }
}

void Screen::printItem(float value, After after) { printItem(printedForm(value), after); }
void Screen::printItem(std::int16_t value, After after) { printItem(printedForm(value), after); }
void Screen::printItem(std::int32_t value, After after) { printItem(printedForm(value), after); }

void Screen::lineEnd() {
  wrapPending_ = false;
  advanceRow();
  column_ = 1;
}

// Blanks up to the next zone start; when that zone would have fewer than 14
// columns left on the row (the zone at column 71), the line ends instead.
void Screen::nextZone() {
  const int target = ((column_ - 1) / kZoneWidth + 1) * kZoneWidth + 1;
  if (wrapPending_ || target + kZoneWidth - 1 > kColumns) {
    lineEnd();
    return;
  }
  while (column_ < target) putCharacter(' ');
}

void Screen::advanceRow() {
  if (row_ < rows_) {
    ++row_;
  } else {
    scrollUp();
  }
}

void Screen::putCharacter(std::uint8_t code) {
  if (wrapPending_) {
    wrapPending_ = false;
    advanceRow();
    column_ = 1;
  }
  drawGlyph(row_, column_, code);
  std::uint8_t& cell = text_[std::size_t(row_ - 1) * kColumns + (column_ - 1)];
  version_ += cell != code;
  cell = code;
  if (column_ == kColumns) {
    wrapPending_ = true;
  } else {
    ++column_;
  }
}

// Draws the glyph opaque in the text colour on colour 0. On 9-pixel cells the
// ninth column repeats the eighth for the line-drawing codes 0xC0 ... 0xDF, as
// the hardware does, and is blank for all other codes.
void Screen::drawGlyph(int row, int column, std::uint8_t code) {
  const ModeInfo& mode = *mode_;
  const std::uint8_t* glyph = fonts_.forHeight(mode.cellHeight).glyph(code);
  const auto foreground = static_cast<std::uint8_t>(mode.textColour);
  const int left = (column - 1) * mode.cellWidth;
  const int top = (row - 1) * mode.cellHeight;
  const int bottom = std::min(top + mode.cellHeight, mode.height);
  const bool extendNinth = code >= 0xC0 && code <= 0xDF;
  std::uint64_t changes = 0;  // counted locally: the byte stores may alias members
  for (int y = top; y < bottom; ++y) {
    const unsigned bits = glyph[y - top];
    std::uint8_t* target = &pixels_[std::size_t(y) * mode.width + left];
    for (int bit = 0; bit < 8; ++bit) {
      const std::uint8_t value = (bits & (0x80u >> bit)) ? foreground : 0;
      changes += target[bit] != value;
      target[bit] = value;
    }
    if (mode.cellWidth > 8) {
      const std::uint8_t value = (extendNinth && (bits & 1)) ? foreground : 0;
      changes += target[8] != value;
      target[8] = value;
    }
  }
  version_ += changes;
}

// Moves the text grid and the whole picture up one text row and clears the new
// bottom row.
void Screen::scrollUp() {
  const int shift = mode_->cellHeight;
  const std::size_t rowBytes = std::size_t(width());
  const std::size_t moved = std::size_t(std::max(height() - shift, 0)) * rowBytes;
  std::memmove(pixels_.data(), pixels_.data() + shift * rowBytes, moved);
  std::fill(pixels_.begin() + moved, pixels_.end(), 0);
  std::memmove(text_.data(), text_.data() + kColumns, std::size_t(rows_ - 1) * kColumns);
  std::fill(text_.end() - kColumns, text_.end(), ' ');
  ++version_;
}

void Screen::clearScreen() {
  if (!viewportSet_) {
    clearAll();
    return;
  }
  fillRect(viewLeft_, viewTop_, viewRight_, viewBottom_, 0);
  // The text cells whose whole area lies inside the viewport are cleared too.
  const ModeInfo& mode = *mode_;
  for (int row = 1; row <= rows_; ++row) {
    const int top = (row - 1) * mode.cellHeight;
    const int bottom = std::min(top + mode.cellHeight, mode.height) - 1;
    if (top < viewTop_ || bottom > viewBottom_) continue;
    for (int column = 1; column <= kColumns; ++column) {
      const int left = (column - 1) * mode.cellWidth;
      if (left >= viewLeft_ && left + mode.cellWidth - 1 <= viewRight_) {
        text_[std::size_t(row - 1) * kColumns + (column - 1)] = ' ';
      }
    }
  }
  row_ = 1;
  column_ = 1;
  wrapPending_ = false;
  ++version_;
}

std::uint8_t Screen::cell(int row, int column) const {
  if (row < 1 || row > rows_ || column < 1 || column > kColumns) return ' ';
  return text_[std::size_t(row - 1) * kColumns + (column - 1)];
}

std::string Screen::textDump() const {
  std::string out;
  for (int row = 0; row < rows_; ++row) {
    const std::uint8_t* cells = &text_[std::size_t(row) * kColumns];
    int length = kColumns;
    while (length > 0 && (cells[length - 1] == ' ' || cells[length - 1] == 0)) --length;
    for (int column = 0; column < length; ++column) appendCp437AsUtf8(cells[column], out);
    out += '\n';
  }
  return out;
}

std::uint32_t Screen::rgb(std::uint8_t value) const {
  if (mode_->colours == 2) return value != 0 ? 0xFFFFFF : 0x000000;
  return kPalette[std::min<std::uint8_t>(value, 15)];
}

// ---- viewport and window ----

void Screen::requireGraphics() const {
  if (mode_->mode == kStartupTextMode) raiseError(kIllegalFunctionCall);
}

void Screen::setViewport(int x1, int y1, int x2, int y2) {
  requireGraphics();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 < 0 || y1 < 0 || x2 >= width() || y2 >= height()) raiseError(kIllegalFunctionCall);
  viewportSet_ = true;
  viewLeft_ = x1;
  viewTop_ = y1;
  viewRight_ = x2;
  viewBottom_ = y2;
  ++layoutVersion_;
}

void Screen::resetViewport() {
  requireGraphics();
  viewportSet_ = false;
  viewLeft_ = viewTop_ = 0;
  viewRight_ = width() - 1;
  viewBottom_ = height() - 1;
  ++layoutVersion_;
}

void Screen::setWindow(float x1, float y1, float x2, float y2) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) ||
      x1 == x2 || y1 == y2) {
    raiseError(kIllegalFunctionCall);
  }
  windowSet_ = true;
  windowX1_ = std::min(x1, x2);
  windowX2_ = std::max(x1, x2);
  windowY1_ = std::min(y1, y2);
  windowY2_ = std::max(y1, y2);
  ++layoutVersion_;
}

// left + [(x - x1)(W - 1) / (x2 - x1)] on the current viewport, or the viewport
// pixel [x] while no window is set; evaluated in extended precision.
long long Screen::pixelX(float x) const {
  return remembered(xMemo_, x, [this](float value) { return computePixelX(value); });
}

long long Screen::pixelY(float y) const {
  return remembered(yMemo_, y, [this](float value) { return computePixelY(value); });
}

long long Screen::computePixelX(float x) const {
  long double offset = x;
  if (windowSet_) {
    offset = ((static_cast<long double>(x) - windowX1_) * (viewRight_ - viewLeft_)) /
             (static_cast<long double>(windowX2_) - windowX1_);
  }
  return roundClamped(viewLeft_ + std::clamp(offset, -kCoordinateLimit, kCoordinateLimit));
}

// top + [(y2 - y)(H - 1) / (y2 - y1)]: window y grows upwards, pixel rows downwards.
long long Screen::computePixelY(float y) const {
  long double offset = y;
  if (windowSet_) {
    offset = ((static_cast<long double>(windowY2_) - y) * (viewBottom_ - viewTop_)) /
             (static_cast<long double>(windowY2_) - windowY1_);
  }
  return roundClamped(viewTop_ + std::clamp(offset, -kCoordinateLimit, kCoordinateLimit));
}

template <class Compute>
long long Screen::remembered(PixelMemo& memo, float value, Compute&& compute) const {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  PixelMemo::Slot& slot = memo.slots[(bits ^ (bits >> 11) ^ (bits >> 22)) % memo.slots.size()];
  if (slot.layout != layoutVersion_ || slot.bits != bits) {
    slot = {bits, layoutVersion_, compute(value)};
  }
  return slot.pixel;
}

int Screen::mapX(float x) const { return static_cast<int>(pixelX(x)); }
int Screen::mapY(float y) const { return static_cast<int>(pixelY(y)); }

// ---- drawing ----

namespace {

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

std::pair<long long, long long> Screen::circleRadii(float radius) const {
  long double horizontal = std::fabs(static_cast<long double>(radius));
  if (windowSet_) {
    horizontal =
        horizontal * (viewRight_ - viewLeft_) / (static_cast<long double>(windowX2_) - windowX1_);
  }
  const long long rx = roundClamped(horizontal);
  return {rx, roundClamped(static_cast<long double>(rx) * mode_->circleFactor / 256)};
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

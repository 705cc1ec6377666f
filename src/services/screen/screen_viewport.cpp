// The graphics viewport and the logical window, and the mapping of window coordinates to pixels.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "services/runtime/errors.h"
#include "services/screen/screen.h"
#include "services/screen/screen_internal.h"

namespace pendula {

using screen_internal::kCoordinateLimit;
using screen_internal::kIllegalFunctionCall;
using screen_internal::roundClamped;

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

std::pair<long long, long long> Screen::circleRadii(float radius) const {
  long double horizontal = std::fabs(static_cast<long double>(radius));
  if (windowSet_) {
    horizontal =
        horizontal * (viewRight_ - viewLeft_) / (static_cast<long double>(windowX2_) - windowX1_);
  }
  const long long rx = roundClamped(horizontal);
  return {rx, roundClamped(static_cast<long double>(rx) * mode_->circleFactor / 256)};
}

}  // namespace pendula

// The emulated PC screen's mode table and palette, its construction and its switch of modes.
#include "services/screen/screen.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "services/runtime/errors.h"
#include "services/screen/screen_internal.h"

namespace pendula {

using screen_internal::kColumns;
using screen_internal::kIllegalFunctionCall;

namespace {

// Holds the fixed geometry of each mode and brings the screen into one of them. The constructor
// and setScreenMode both point mode_ at an entry here and copy its row count into rows_ before
// clearAll, which sizes the picture and the text grid from the two. Later, rgb reads the same
// entry to turn pixel values into colours.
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

}  // namespace

const ModeInfo* findMode(int mode) {
  for (const auto& info : kModes) {
    if (info.mode == mode) return &info;
  }
  return nullptr;
}

// mode_ is declared before rows_, so it is already set when rows_ reads it.
Screen::Screen(const FontSet& fonts)
    : fonts_(fonts), mode_(findMode(kStartupTextMode)), rows_(mode_->rows) {
  clearAll();
  viewRight_ = width() - 1;
  viewBottom_ = height() - 1;
}

void Screen::setScreenMode(int mode) {
  const ModeInfo* info = findMode(mode);
  // Tested before any member changes; the start-up text mode passes whatever acceptedModes_ holds.
  if (info == nullptr || (mode != kStartupTextMode && !acceptedModes_.contains(mode))) {
    raiseError(kIllegalFunctionCall);
  }
  mode_ = info;
  rows_ = info->rows;
  viewportSet_ = false;
  viewLeft_ = viewTop_ = 0;
  // Corners are inclusive: a width of 640 gives 639.
  viewRight_ = width() - 1;
  viewBottom_ = height() - 1;
  windowSet_ = false;
  // Makes pixel positions remembered under the old layout number stale.
  ++layoutVersion_;
  clearAll();
}

void Screen::clearAll() {
  pixels_.assign(std::size_t(width()) * height(), 0);
  text_.assign(std::size_t(rows_) * kColumns, ' ');
  row_ = 1;
  column_ = 1;
  wrapPending_ = false;
  ++version_;
}

std::uint32_t Screen::rgb(std::uint8_t value) const {
  if (mode_->colours == 2) return value != 0 ? 0xFFFFFF : 0x000000;
  // Values above 15 show as 15, keeping the index inside the palette.
  return kPalette[std::min<std::uint8_t>(value, 15)];
}

}  // namespace pendula

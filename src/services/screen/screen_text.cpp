// The screen's text: its geometry, the cursor, printing with zones and wrapping, scrolling.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "services/runtime/errors.h"
#include "services/runtime/number_forms.h"
#include "services/runtime/print_target.h"
#include "services/screen/font.h"
#include "services/screen/screen.h"
#include "services/screen/screen_internal.h"

namespace pendula {

using screen_internal::kColumns;
using screen_internal::kIllegalFunctionCall;

void Screen::setTextSize(int columns, int rows) {
  if (columns != kColumns || rows != mode_->rows) raiseError(kIllegalFunctionCall);
}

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

}  // namespace pendula

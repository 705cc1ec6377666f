// Renders the emulated screen as terminal cells and writes the differences between two
// pictures as escape sequences.
#include "platform/terminal/terminal_render.h"

#include <algorithm>
#include <array>
#include <sstream>

#include "services/screen/font.h"
#include "services/screen/screen.h"

namespace pendula {

namespace {

// Entries are 0xRRGGBB in the PC's colour order, dark forms in 0 to 7 and bright ones in 8 to 15.
// sgrForeground relies on that order: it splits an index into a hue (index & 7) and a brightness
// (index < 8 or not).
constexpr std::array<std::uint32_t, 16> kPalette{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The PC's colour order (black, blue, green, cyan, red, magenta, brown, white) in ANSI's
// (black, red, green, yellow, blue, magenta, cyan, white).
constexpr std::array<int, 8> kAnsiOfPc{0, 4, 2, 6, 1, 5, 3, 7};

// The braille dot of the sub-block in column `x` (0, 1) and row `y` (0 to 3).
constexpr std::uint8_t brailleDot(int x, int y) {
  // The bottom dots, 7 and 8, are numbered after the upper six, so the last bit of each column
  // does not continue its run.
  constexpr std::uint8_t left[4] = {0x01, 0x02, 0x04, 0x40};
  constexpr std::uint8_t right[4] = {0x08, 0x10, 0x20, 0x80};
  return x == 0 ? left[y] : right[y];
}

// Codes whose glyph is empty: a cell holding one shows its pixels, not a character.
bool printedCharacter(std::uint8_t code) { return code != ' ' && code != 0 && code != 255; }

// The lead byte tells how many bytes follow, and each of those carries six bits: U+2801 becomes E2
// A0 81.
void appendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Coordinates are the terminal's own, counted from 1, so callers add the placement or the centring
// first.
void moveTo(int row, int column, std::string& out) {
  out += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

// Fills each line greedily and breaks at white space. `width` must be at least 1: with 0 the inner
// loop would take nothing off the word and never end.
std::vector<std::string> wrapWords(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::istringstream words(text);
  std::string word, line;
  while (words >> word) {
    // The line begun so far goes out first to keep the order. With width 4, "characters;" gives
    // "char" and "acte", and "rs;" starts the next line.
    while (static_cast<int>(word.size()) > width) {  // a word wider than the terminal
      if (!line.empty()) lines.push_back(std::move(line));
      // A moved-from string has no specified content, so it is emptied before it is used again.
      line.clear();
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (word.empty()) continue;
    if (line.empty()) {
      line = word;
    } else if (static_cast<int>(line.size() + 1 + word.size()) <= width) {
      line += ' ' + word;
    } else {
      lines.push_back(std::move(line));
      line = word;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace

// Compares by squared distance in red, green and blue; on a tie the lower index stays. 0x808080 is
// 5547 from dark grey (8) but 5292 from light grey (7), so it gives 7.
int nearestPaletteColour(std::uint32_t rgb) {
  int best = 0;
  long bestDistance = -1;
  for (int index = 0; index < 16; ++index) {
    long distance = 0;
    for (int shift : {16, 8, 0}) {
      // Both channels are made signed before subtracting, as an unsigned difference would wrap
      // around when the palette's is larger.
      const long d = static_cast<long>((rgb >> shift) & 0xFF) -
                     static_cast<long>((kPalette[index] >> shift) & 0xFF);
      distance += d * d;
    }
    if (bestDistance < 0 || distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}

// Bright red, 12, is 90 + kAnsiOfPc[4] = 91; dark red, 4, is 31.
int sgrForeground(int paletteColour) {
  const int index = std::clamp(paletteColour, 0, 15);
  return (index < 8 ? 30 : 90) + kAnsiOfPc[index & 7];
}

// The pixels decide whether anything shows and in which colour, the character code only which
// glyph: a character with no lit pixel comes out blank.
TerminalCell renderCell(const Screen& screen, int row, int column) {
  const ModeInfo& mode = screen.modeInfo();
  const int cellWidth = mode.cellWidth, cellHeight = mode.cellHeight;
  const int left = (column - 1) * cellWidth, top = (row - 1) * cellHeight;
  // The last row of some modes is cut by the picture's lower edge.
  const int right = std::min(left + cellWidth, screen.width());
  const int bottom = std::min(top + cellHeight, screen.height());
  const std::uint8_t* pixels = screen.pixels().data();
  std::array<int, 16> counts{};
  std::uint8_t dots = 0;
  for (int y = top; y < bottom; ++y) {
    const std::uint8_t* line = pixels + static_cast<std::size_t>(y) * screen.width();
    // Scaled by the full cell height even where the cell is cut, so the dots keep their place. In
    // a 14-line cell the four dot rows cover 4, 3, 4 and 3 lines.
    const int dotRow = (y - top) * 4 / cellHeight;
    for (int x = left; x < right; ++x) {
      const std::uint8_t value = line[x];
      if (value == 0) continue;
      // Values above 15 are counted as 15, which keeps the index inside the array.
      ++counts[std::min<int>(value, 15)];
      dots |= brailleDot((x - left) * 2 / cellWidth, dotRow);
    }
  }
  if (dots == 0) return {};
  // The most frequent colour; of equally frequent ones the lowest.
  const int value =
      static_cast<int>(std::max_element(counts.begin() + 1, counts.end()) - counts.begin());
  TerminalCell cell;
  cell.colour =
      static_cast<std::uint8_t>(nearestPaletteColour(screen.rgb(static_cast<std::uint8_t>(value))));
  const std::uint8_t code = screen.cell(row, column);
  cell.glyph = printedCharacter(code) ? cp437ToUnicode(code) : brailleCharacter(dots);
  return cell;
}

TerminalPicture renderScreen(const Screen& screen) {
  TerminalPicture picture;
  picture.rows = screen.rows();
  picture.columns = screen.columns();
  picture.cells.reserve(static_cast<std::size_t>(picture.rows) * picture.columns);
  for (int row = 1; row <= picture.rows; ++row) {
    for (int column = 1; column <= picture.columns; ++column) {
      picture.cells.push_back(renderCell(screen, row, column));
    }
  }
  return picture;
}

// An odd remainder goes below or to the right: 25 rows in 30 leave 2 above and 3 below. A terminal
// that is too small gives offset 0, not a negative one.
TerminalPlacement centredPlacement(int rows, int columns, int terminalRows, int terminalColumns) {
  TerminalPlacement placement;
  placement.top = std::max(0, (terminalRows - rows) / 2);
  placement.left = std::max(0, (terminalColumns - columns) / 2);
  return placement;
}

// The result is empty when nothing changed. Only the sizes decide on a full redraw; a changed
// placement is not noticed, so a picture that moves needs a `before` of another size.
std::string drawDifferences(const TerminalPicture& before, const TerminalPicture& after,
                            const TerminalPlacement& placement) {
  std::string out;
  const bool full = before.rows != after.rows || before.columns != after.columns;
  // The colours are reset before clearing because many terminals erase with the background in
  // force.
  if (full) out += "\x1b[0m\x1b[2J";
  int cursorRow = 0, cursorColumn = 0;  // 0: not known
  int sgr = -1;                         // the colour in force; -1 before the first
  for (int row = 1; row <= after.rows; ++row) {
    for (int column = 1; column <= after.columns; ++column) {
      const TerminalCell& cell = after.at(row, column);
      if (!full && cell == before.at(row, column)) continue;
      // Writing a glyph advances the cursor, so a run of changed neighbours needs a single move.
      if (row != cursorRow || column != cursorColumn) {
        moveTo(row + placement.top, column + placement.left, out);
      }
      // A blank needs only the black background, which every colour here has.
      const int wanted =
          cell.colour == 0 ? (sgr < 0 ? sgrForeground(7) : sgr) : sgrForeground(cell.colour);
      // Blanks keep the colour in force, so red, blank, red costs one colour sequence.
      if (placement.colour && wanted != sgr) {
        out += "\x1b[0;" + std::to_string(wanted) + ";40m";
        sgr = wanted;
      }
      appendUtf8(cell.glyph, out);
      cursorRow = row;
      cursorColumn = column + 1;
      if (cursorColumn > after.columns) cursorRow = 0;  // the terminal may have wrapped
    }
  }
  return out;
}

// Rows come first in the arguments but columns first in the text: (24, 70, 25, 80) reads "80 x 25"
// needed and "70 x 24" present.
std::string sizeMessageText(int terminalRows, int terminalColumns, int neededRows,
                            int neededColumns) {
  return "Pendula needs a terminal of at least " + std::to_string(neededColumns) + " x " +
         std::to_string(neededRows) + " characters; this one is " +
         std::to_string(terminalColumns) + " x " + std::to_string(terminalRows) + ".";
}

std::string drawSizeMessage(int terminalRows, int terminalColumns, int neededRows,
                            int neededColumns) {
  std::string out = "\x1b[0m\x1b[2J";
  if (terminalRows < 1 || terminalColumns < 1) return out;
  const std::vector<std::string> lines = wrapWords(
      sizeMessageText(terminalRows, terminalColumns, neededRows, neededColumns), terminalColumns);
  // Lines that do not fit are dropped from the end.
  const int shown = std::min<int>(static_cast<int>(lines.size()), terminalRows);
  const int top = (terminalRows - shown) / 2 + 1;
  for (int i = 0; i < shown; ++i) {
    const int width = static_cast<int>(lines[i].size());
    // wrapWords keeps every line within the terminal's width, so the column is never below 1.
    moveTo(top + i, (terminalColumns - width) / 2 + 1, out);
    out += lines[i];
  }
  return out;
}

}  // namespace pendula

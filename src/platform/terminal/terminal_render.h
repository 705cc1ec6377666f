// The emulated screen as terminal cells: each text cell of the screen becomes one
// terminal character. A printed character is shown as itself in the colour of its
// pixels; a cell with only graphics becomes a braille character whose 2 x 4 dots sample
// the cell's pixels, in the cell's most frequent colour; the 16 colours are the ANSI
// ones. Drawing writes only the cells that differ from the last picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pendula {

class Screen;

struct TerminalCell {
  char32_t glyph = U' ';
  std::uint8_t colour = 0;  // palette index 0-15 of the glyph; 0 for a blank cell
  bool operator==(const TerminalCell&) const = default;
};

// The palette index (standard 16-colour order) nearest to a red-green-blue value.
int nearestPaletteColour(std::uint32_t rgb);

// The SGR foreground code of a palette index: 30-37 for 0-7, 90-97 for 8-15, in the
// ANSI order (the PC's blue is ANSI's 4, its red ANSI's 1, its brown ANSI's yellow).
int sgrForeground(int paletteColour);

// The braille character with the dots of `dots` (bit 0 dot 1 ... bit 7 dot 8).
constexpr char32_t brailleCharacter(std::uint8_t dots) { return U'\u2800' + dots; }

// The terminal cell of text cell (`row`, `column`), counted from 1.
TerminalCell renderCell(const Screen& screen, int row, int column);

// Every text cell of the screen, row by row.
struct TerminalPicture {
  int rows = 0;
  int columns = 0;
  std::vector<TerminalCell> cells;
  const TerminalCell& at(int row, int column) const {
    return cells[static_cast<std::size_t>(row - 1) * columns + (column - 1)];
  }
};
TerminalPicture renderScreen(const Screen& screen);

// Where and how a picture is drawn: its first cell at terminal row `top` + 1 and column
// `left` + 1; in colour, or monochrome (no colour escapes at all, for NO_COLOR).
struct TerminalPlacement {
  int top = 0;
  int left = 0;
  bool colour = true;
};

// The offsets that centre a picture of `rows` x `columns` in a terminal of
// `terminalRows` x `terminalColumns` (0 where the terminal is not larger).
TerminalPlacement centredPlacement(int rows, int columns, int terminalRows, int terminalColumns);

// The bytes that turn the terminal from `before` into `after`: cursor moves, colours
// (always on a black background) and UTF-8 glyphs of the cells that differ. When
// `before` has another size, everything is drawn on a cleared terminal.
std::string drawDifferences(const TerminalPicture& before, const TerminalPicture& after,
                            const TerminalPlacement& placement = {});

// A cleared terminal of `terminalRows` x `terminalColumns` with the message that it is
// too small for `neededRows` x `neededColumns`, centred and wrapped to fit.
std::string drawSizeMessage(int terminalRows, int terminalColumns, int neededRows,
                            int neededColumns);

// The message itself: "Pendula needs a terminal of at least 80 x 30 characters; this one
// is 70 x 20."
std::string sizeMessageText(int terminalRows, int terminalColumns, int neededRows,
                            int neededColumns);

}  // namespace pendula

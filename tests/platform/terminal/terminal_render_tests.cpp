// The emulated screen as terminal cells (characters, braille dots, ANSI colours) and
// the escape sequences that redraw only what changed.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "platform/terminal/terminal_render.h"
#include "services/screen/screen.h"
#include "test_support.h"

namespace pendula {
namespace {

using testing::testFonts;

TEST(TerminalColours, PcPaletteInAnsiOrder) {
  // Palette index -> SGR foreground: the PC's blue, red and brown sit elsewhere in ANSI.
  const int expected[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (int index = 0; index < 16; ++index) {
    EXPECT_EQ(sgrForeground(index), expected[index]) << "index " << index;
  }
}

TEST(TerminalColours, NearestPaletteColour) {
  struct Case {
    std::uint32_t rgb;
    int index;
  } cases[] = {{0x000000, 0},  {0x0000AA, 1},  {0xAA5500, 6}, {0x5555FF, 9},  {0xFF5555, 12},
               {0xFF55FF, 13}, {0xFFFFFF, 15}, {0x0000B0, 1}, {0xF0F0F0, 15}, {0x101010, 0}};
  for (const Case& c : cases) EXPECT_EQ(nearestPaletteColour(c.rgb), c.index) << std::hex << c.rgb;
}

class TerminalCells : public ::testing::Test {
 protected:
  Screen screen_{testFonts()};
};

TEST_F(TerminalCells, PrintedCharacterInItsColour) {
  screen_.setScreenMode(kModeVga);
  screen_.moveCursor(3, 5);
  screen_.printItem("A\xb0");  // "A░"
  EXPECT_EQ(renderCell(screen_, 3, 5), (TerminalCell{U'A', 15}));
  EXPECT_EQ(renderCell(screen_, 3, 6), (TerminalCell{U'\u2591', 15}));
  EXPECT_EQ(renderCell(screen_, 3, 7), TerminalCell{});
  EXPECT_EQ(renderCell(screen_, 1, 1), TerminalCell{});
}

TEST_F(TerminalCells, GraphicsAsBrailleDots) {
  screen_.setScreenMode(kModeVga);  // cells of 8 x 16 pixels: each dot is 4 x 4
  // Cell (5, 10) spans x 72-79, y 64-79.
  struct Case {
    WindowPoint from, to;
    std::uint8_t dots;
  } cases[] = {
      {{72, 64}, {72, 79}, 0x47},  // the left column: dots 1, 2, 3, 7
      {{79, 64}, {79, 79}, 0xB8},  // the right column: dots 4, 5, 6, 8
      {{72, 64}, {79, 64}, 0x09},  // the top row: dots 1, 4
      {{79, 79}, {79, 79}, 0x80},  // the bottom right pixel: dot 8
      {{75, 68}, {76, 71}, 0x12},  // the middle of the second row: dots 2, 5
  };
  for (const Case& c : cases) {
    screen_.clearScreen();
    screen_.drawLine(c.from, c.to, 12);
    EXPECT_EQ(renderCell(screen_, 5, 10), (TerminalCell{brailleCharacter(c.dots), 12}))
        << "dots " << std::hex << int(c.dots);
  }
}

TEST_F(TerminalCells, MostFrequentColourWins) {
  screen_.setScreenMode(kModeEga);  // cells of 8 x 14
  screen_.drawLine({0, 0}, {7, 13}, 9, LineShape::FilledBox);
  screen_.drawLine({0, 0}, {7, 2}, 13, LineShape::FilledBox);
  EXPECT_EQ(renderCell(screen_, 1, 1), (TerminalCell{brailleCharacter(0xFF), 9}));
  screen_.drawLine({0, 0}, {7, 10}, 13, LineShape::FilledBox);
  EXPECT_EQ(renderCell(screen_, 1, 1).colour, 13);
  // Erased by graphics in colour 0: the character printed there is no longer seen.
  screen_.moveCursor(2, 1);
  screen_.printItem("x");
  screen_.drawLine({0, 14}, {7, 27}, 0, LineShape::FilledBox);
  EXPECT_EQ(renderCell(screen_, 2, 1), TerminalCell{});
}

TEST_F(TerminalCells, TwoColourModesAndTheCutLastRow) {
  // Hercules: 9 x 14 cells, the 25th row cut by the picture's edge at 348 pixels.
  screen_.setScreenMode(kModeHercules);
  screen_.drawLine({719, 347}, {719, 347}, 12);
  EXPECT_EQ(renderCell(screen_, 25, 80), (TerminalCell{brailleCharacter(0x80), 15}));
  // The ninth pixel column belongs to the right half of the cell.
  screen_.drawLine({8, 0}, {8, 0}, 3);
  EXPECT_EQ(renderCell(screen_, 1, 1), (TerminalCell{brailleCharacter(0x08), 15}));
  // CGA: 8 x 8 cells, each dot 4 x 2.
  screen_.setScreenMode(kModeCga);
  screen_.drawLine({0, 6}, {0, 6}, 1);
  EXPECT_EQ(renderCell(screen_, 1, 1), (TerminalCell{brailleCharacter(0x40), 15}));
}

TEST_F(TerminalCells, WholeScreenHasItsRows) {
  screen_.setScreenMode(kModeVga);
  screen_.moveCursor(30, 80);
  screen_.printItem("z");
  const TerminalPicture picture = renderScreen(screen_);
  ASSERT_EQ(picture.rows, 30);
  ASSERT_EQ(picture.columns, 80);
  EXPECT_EQ(picture.cells.size(), 2400u);
  EXPECT_EQ(picture.at(30, 80), (TerminalCell{U'z', 15}));
  EXPECT_EQ(picture.at(1, 1), TerminalCell{});
}

TerminalPicture pictureOf(int rows, int columns) {
  TerminalPicture picture;
  picture.rows = rows;
  picture.columns = columns;
  picture.cells.assign(static_cast<std::size_t>(rows) * columns, TerminalCell{});
  return picture;
}

TerminalCell& cellOf(TerminalPicture& picture, int row, int column) {
  return picture.cells[static_cast<std::size_t>(row - 1) * picture.columns + column - 1];
}

TEST(TerminalDifferences, OnlyChangedCellsAreWritten) {
  TerminalPicture before = pictureOf(3, 4);
  cellOf(before, 1, 1) = {U'a', 7};
  TerminalPicture after = before;
  EXPECT_EQ(drawDifferences(before, after), "");

  cellOf(after, 2, 2) = {U'\u2801', 9};
  cellOf(after, 2, 3) = {U'\u2802', 9};  // next door, same colour: no move, no colour
  cellOf(after, 3, 4) = {U'b', 12};
  cellOf(after, 1, 1) = {};  // erased: a blank keeps the colour in force
  EXPECT_EQ(drawDifferences(before, after),
            "\x1b[1;1H\x1b[0;37;40m "
            "\x1b[2;2H\x1b[0;94;40m\u2801\u2802"
            "\x1b[3;4H\x1b[0;91;40mb");
}

TEST(TerminalDifferences, AnotherSizeClearsAndDrawsEverything) {
  TerminalPicture after = pictureOf(2, 2);
  cellOf(after, 1, 2) = {U'q', 15};
  // After the last column the cursor position is not trusted: row 2 gets its move.
  EXPECT_EQ(drawDifferences(TerminalPicture{}, after),
            "\x1b[0m\x1b[2J"
            "\x1b[1;1H\x1b[0;37;40m \x1b[0;97;40mq"
            "\x1b[2;1H  ");
}

TEST(TerminalDifferences, PlacedPictureMovesByItsOffsets) {
  TerminalPicture before = pictureOf(2, 3);
  TerminalPicture after = before;
  cellOf(after, 1, 1) = {U'a', 9};
  cellOf(after, 2, 3) = {U'b', 9};
  EXPECT_EQ(drawDifferences(before, after, {10, 20, true}),
            "\x1b[11;21H\x1b[0;94;40ma\x1b[12;23Hb");
}

TEST(TerminalDifferences, MonochromeWritesNoColours) {
  TerminalPicture after = pictureOf(1, 3);
  cellOf(after, 1, 1) = {U'a', 9};
  cellOf(after, 1, 3) = {U'\u2801', 12};
  EXPECT_EQ(drawDifferences(TerminalPicture{}, after, {0, 0, false}),
            "\x1b[0m\x1b[2J\x1b[1;1Ha \u2801");
}

TEST(TerminalPlacementOf, CentresInALargerTerminal) {
  struct Case {
    int rows, columns, terminalRows, terminalColumns, top, left;
  } cases[] = {
      {30, 80, 50, 120, 10, 20},  // VGA in 120 x 50
      {25, 80, 50, 120, 12, 20},  // the others: an odd spare height rounds up
      {30, 80, 31, 80, 0, 0},     // one spare row: the picture stays on top
      {30, 80, 30, 81, 0, 0},    {30, 80, 20, 70, 0, 0},  // too small: never negative
      {30, 80, 0, 0, 0, 0},                               // a terminal that cannot tell its size
  };
  for (const Case& c : cases) {
    const TerminalPlacement placement =
        centredPlacement(c.rows, c.columns, c.terminalRows, c.terminalColumns);
    EXPECT_EQ(placement.top, c.top) << c.terminalColumns << " x " << c.terminalRows;
    EXPECT_EQ(placement.left, c.left) << c.terminalColumns << " x " << c.terminalRows;
  }
}

// The lines of a drawn size message with where they start: {row, column, text}.
struct PlacedLine {
  int row, column;
  std::string text;
};
std::vector<PlacedLine> placedLines(const std::string& drawn) {
  std::vector<PlacedLine> lines;
  const std::regex move("\x1b\\[(\\d+);(\\d+)H([^\x1b]*)");
  for (auto it = std::sregex_iterator(drawn.begin(), drawn.end(), move);
       it != std::sregex_iterator(); ++it) {
    lines.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), (*it)[3]});
  }
  return lines;
}

TEST(TerminalSizeMessage, TextNamesBothSizes) {
  EXPECT_EQ(sizeMessageText(20, 70, 30, 80),
            "Pendula needs a terminal of at least 80 x 30 characters; this one is 70 x 20.");
}

TEST(TerminalSizeMessage, CentredAndWrappedToTheTerminal) {
  struct Case {
    int rows, columns;
  } cases[] = {{24, 79}, {20, 70}, {10, 30}, {25, 12}};
  for (const Case& c : cases) {
    const std::string drawn = drawSizeMessage(c.rows, c.columns, 30, 80);
    EXPECT_EQ(drawn.rfind("\x1b[0m\x1b[2J", 0), 0u);
    const std::vector<PlacedLine> lines = placedLines(drawn);
    ASSERT_FALSE(lines.empty());
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const PlacedLine& line = lines[i];
      const int width = static_cast<int>(line.text.size());
      EXPECT_LE(width, c.columns);
      EXPECT_LE(std::abs((line.column - 1) - (c.columns - line.column + 1 - width)), 1)
          << "not centred: " << line.text;
      EXPECT_EQ(line.row, lines[0].row + static_cast<int>(i));
      joined += (i ? " " : "") + line.text;
    }
    const int top = lines.front().row - 1, bottom = c.rows - lines.back().row;
    EXPECT_LE(std::abs(top - bottom), 1) << c.rows << " x " << c.columns;
    EXPECT_EQ(joined, sizeMessageText(c.rows, c.columns, 30, 80));
  }
}

TEST(TerminalSizeMessage, TinyTerminalShowsWhatFits) {
  const std::vector<PlacedLine> lines = placedLines(drawSizeMessage(2, 8, 25, 80));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "Pendula");
  EXPECT_EQ(lines[1].text, "needs a");
  EXPECT_EQ(drawSizeMessage(0, 0, 25, 80), "\x1b[0m\x1b[2J");
}

}  // namespace
}  // namespace pendula

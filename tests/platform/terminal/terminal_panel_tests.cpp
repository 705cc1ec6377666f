// The terminal's panel: the same names as the window's (legend, titles with the velocity
// range, the angle's ticks at -pi, 0 and pi) in text rows, and braille cells shaded by
// their counts: bright where dense, dark where sparse.
#include <gtest/gtest.h>

#include "platform/terminal/terminal_panel.h"

namespace pendula::testing {
namespace {

std::u32string rowText(const TerminalPicture& picture, int row) {
  std::u32string text;
  for (int column = 1; column <= picture.columns; ++column) text += picture.at(row, column).glyph;
  return text;
}

PassReport stateAt(float angle, float velocity) {
  PassReport report;
  report.driveFrequency = 0;
  report.rightAngle = angle;
  report.rightVelocity = velocity;
  report.leftAngle = angle;
  report.leftVelocity = velocity;
  return report;
}

TEST(TerminalPanel, NamesItsPartsAxesAndRanges) {
  AnalysisPanel panel;
  panel.restarted(stateAt(0, 0));
  panel.passCompleted(stateAt(1.0f, 3.0f));
  constexpr int kRows = 30;
  const TerminalPicture picture = renderTerminalPanel(panel, kRows);
  const int areaRows = terminalPanelAreaRows(kRows);
  ASSERT_EQ(areaRows, 11);
  EXPECT_EQ(rowText(picture, 3), U"right pendulum  left pendulum ");
  EXPECT_EQ(picture.at(3, 1).colour, 12);
  EXPECT_EQ(picture.at(3, 17).colour, 13);
  EXPECT_EQ(rowText(picture, 4), U"phase portrait            v \u00B14");
  EXPECT_EQ(rowText(picture, 6 + areaRows), U"section  0 points      v \u00B10.25");
  for (int row : {5 + areaRows, 7 + 2 * areaRows}) {
    EXPECT_EQ(rowText(picture, row), U"-\u03C0             0    angle    \u03C0") << row;
  }
}

// 500 steps in one cell, one step in another: the dense cell bright, the lone one dark.
TEST(TerminalPanel, DenseCellsBrightSparseOnesDark) {
  AnalysisPanel panel(0);  // no trail
  panel.restarted(stateAt(0, 0));
  for (int i = 0; i < 500; ++i) panel.passCompleted(stateAt(-2.0f, 0.1f));
  panel.passCompleted(stateAt(2.0f, -0.1f));
  const TerminalPicture picture = renderTerminalPanel(panel, 30);
  int bright = 0, dark = 0;
  for (int row = 5; row < 5 + terminalPanelAreaRows(30); ++row) {
    for (int column = 1; column <= picture.columns; ++column) {
      const TerminalCell& cell = picture.at(row, column);
      if (cell.glyph < U'\u2801' || cell.glyph > U'\u28FF') continue;
      (column <= 15 ? bright : dark) += 1;
      EXPECT_EQ(cell.colour, column <= 15 ? 12 : 4) << row << ", " << column;
    }
  }
  EXPECT_EQ(bright, 1);
  EXPECT_EQ(dark, 1);
}

}  // namespace
}  // namespace pendula::testing

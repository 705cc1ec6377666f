// The analysis panel in braille and text cells.
#include "platform/terminal/terminal_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/panel/panel_raster.h"

namespace pendula {

namespace {

constexpr float kPi = 3.14159265358979323846f;
// Palette indices: the bobs' bright red and the rods' bright magenta, and their dark
// forms for the older half of the trail; grey for text.
constexpr std::uint8_t kRight = 12, kLeft = 13, kRightOld = 4, kLeftOld = 5, kText = 7;

// One braille area of `cellRows` rows starting at picture row `top` (from 1).
class DotArea {
 public:
  DotArea(TerminalPicture& picture, int top, int cellRows)
      : picture_(picture), top_(top), rows_(cellRows) {}

  void plot(float angle, float velocity, std::uint8_t colour) {
    if (rows_ <= 0) return;
    const int width = kTerminalPanelColumns * 2, height = rows_ * 4;
    const float across = (angle + kPi) / (2 * kPi);
    const float up = (velocity + PanelLayout::kVelocityRange) / (2 * PanelLayout::kVelocityRange);
    const int x = std::clamp(static_cast<int>(across * width), 0, width - 1);
    const int y = height - 1 - std::clamp(static_cast<int>(up * height), 0, height - 1);
    // Dots 1-3 and 7 are the left column from the top, 4-6 and 8 the right one.
    static constexpr std::uint8_t kBits[2][4] = {{0x01, 0x02, 0x04, 0x40},
                                                 {0x08, 0x10, 0x20, 0x80}};
    TerminalCell& cell =
        picture_.cells[static_cast<std::size_t>(top_ - 1 + y / 4) * picture_.columns + x / 2];
    const std::uint8_t dots =
        (cell.glyph >= U'\u2800' && cell.glyph <= U'\u28FF' ? cell.glyph - U'\u2800' : 0) |
        kBits[x % 2][y % 4];
    cell.glyph = brailleCharacter(dots);
    cell.colour = colour;
  }

 private:
  TerminalPicture& picture_;
  int top_;
  int rows_;
};

void putText(TerminalPicture& picture, int row, const std::string& text) {
  if (row < 1 || row > picture.rows) return;
  for (int i = 0; i < static_cast<int>(text.size()) && i < picture.columns; ++i) {
    TerminalCell& cell = picture.cells[static_cast<std::size_t>(row - 1) * picture.columns + i];
    cell.glyph = static_cast<unsigned char>(text[i]);
    cell.colour = text[i] == ' ' ? 0 : kText;
  }
}

}  // namespace

TerminalPicture blankTerminalPanel(int rows) {
  TerminalPicture picture;
  picture.rows = rows;
  picture.columns = kTerminalPanelColumns;
  picture.cells.assign(static_cast<std::size_t>(rows) * kTerminalPanelColumns, TerminalCell{});
  return picture;
}

TerminalPicture renderTerminalPanel(const AnalysisPanel& panel, int rows) {
  TerminalPicture picture = blankTerminalPanel(rows);
  char line[64];
  const PassReport& last = panel.last();
  std::snprintf(line, sizeof line, "t %.2f  step %lld", static_cast<double>(last.time),
                static_cast<long long>(panel.steps()));
  putText(picture, 1, line);
  std::snprintf(line, sizeof line, "h %g  E %.4f", static_cast<double>(last.stepSize),
                panel.energy());
  putText(picture, 2, line);
  // Two rows of labels, the rest shared by the two areas.
  const int areaRows = std::max(0, (rows - 4) / 2);
  putText(picture, 3, "phase portrait");
  DotArea phase(picture, 4, areaRows);
  std::snprintf(line, sizeof line, "section  %zu points", panel.sectionPoints().size());
  putText(picture, 4 + areaRows, line);
  DotArea section(picture, 5 + areaRows, areaRows);

  const std::vector<PhasePoint> trail = panel.trail();
  for (std::size_t i = 0; i < trail.size(); ++i) {
    const bool old = i < trail.size() / 2;
    phase.plot(trail[i].leftAngle, trail[i].leftVelocity, old ? kLeftOld : kLeft);
    phase.plot(trail[i].rightAngle, trail[i].rightVelocity, old ? kRightOld : kRight);
  }
  for (const lab::SectionCrossing& p : panel.sectionPoints()) {
    section.plot(wrappedAngle(p.leftAngle), p.leftVelocity, kLeft);
    section.plot(wrappedAngle(p.rightAngle), p.rightVelocity, kRight);
  }
  return picture;
}

std::string panelTooNarrowText(int neededColumns, int terminalColumns) {
  return "the panel needs " + std::to_string(neededColumns) + " columns; this terminal has " +
         std::to_string(terminalColumns);
}

}  // namespace pendula

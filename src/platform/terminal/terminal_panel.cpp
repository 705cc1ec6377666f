// The analysis panel in braille and text cells.
#include "platform/terminal/terminal_panel.h"

#include <algorithm>
#include <cstdio>

namespace pendula {

namespace {

// Palette indices: the bobs' bright red and the rods' bright magenta for dense cells and
// the newer half of the trail, their dark forms for sparse cells; grey for text.
constexpr std::uint8_t kRight = 12, kLeft = 13, kRightSparse = 4, kLeftSparse = 5, kText = 7;
constexpr int kDotColumns = kTerminalPanelColumns * 2;

void putText(TerminalPicture& picture, int row, int column, std::u32string_view text,
             std::uint8_t colour = kText) {
  if (row < 1 || row > picture.rows) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int at = column + static_cast<int>(i);
    if (at < 1 || at > picture.columns) continue;
    TerminalCell& cell =
        picture.cells[static_cast<std::size_t>(row - 1) * picture.columns + at - 1];
    cell.glyph = text[i];
    cell.colour = text[i] == U' ' ? 0 : colour;
  }
}

std::u32string wide(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

// One braille area of `cellRows` rows starting at picture row `top` (from 1): the cells
// of a DensityArea gathered into dots.
class DotArea {
 public:
  DotArea(TerminalPicture& picture, int top, int cellRows)
      : picture_(picture),
        top_(top),
        rows_(cellRows),
        sums_(2 * dots(), 0),
        recent_(2 * dots(), 0) {}

  // Gathers `area`'s counts into the dots, a dot holding the cells it covers.
  void gather(const DensityArea& area) {
    if (rows_ <= 0) return;
    for (const Pendulum which : {Pendulum::Right, Pendulum::Left}) {
      for (int row = 0; row < DensityArea::kRows; ++row) {
        const int y = row * rows_ * 4 / DensityArea::kRows;
        for (int column = 0; column < DensityArea::kColumns; ++column) {
          const std::uint32_t count = area.count(which, column, row);
          if (count == 0) continue;
          std::uint64_t& sum = sums_[index(which, column * kDotColumns / DensityArea::kColumns, y)];
          sum += count;
          most_ = std::max(most_, sum);
        }
      }
    }
  }

  // Marks the dot of a trail point; `recent` ones make their cell bright.
  void trailPoint(const DensityArea& area, Pendulum which, float angle, float velocity,
                  bool recent) {
    if (rows_ <= 0) return;
    const int x = area.columnOf(angle) * kDotColumns / DensityArea::kColumns;
    const int y = area.rowOf(velocity) * rows_ * 4 / DensityArea::kRows;
    std::uint64_t& sum = sums_[index(which, x, y)];
    if (sum == 0) sum = 1;
    if (recent) recent_[index(which, x, y)] = 1;
  }

  // The dots into the picture's cells: lit where a dot holds a point of either pendulum,
  // in the colour of the one with more points in the cell, bright where the cell is
  // dense for it or holds one of its recent trail points.
  void draw() const {
    if (rows_ <= 0) return;
    // Dots 1-3 and 7 are the left column from the top, 4-6 and 8 the right one.
    static constexpr std::uint8_t kBits[2][4] = {{0x01, 0x02, 0x04, 0x40},
                                                 {0x08, 0x10, 0x20, 0x80}};
    for (int cellRow = 0; cellRow < rows_; ++cellRow) {
      for (int cellColumn = 0; cellColumn < kTerminalPanelColumns; ++cellColumn) {
        std::uint8_t dots = 0;
        struct Share {
          std::uint64_t sum = 0;
          bool bright = false;
        } shares[2];
        for (const Pendulum which : {Pendulum::Right, Pendulum::Left}) {
          Share& share = shares[static_cast<int>(which)];
          for (int dx = 0; dx < 2; ++dx) {
            for (int dy = 0; dy < 4; ++dy) {
              const std::size_t i = index(which, cellColumn * 2 + dx, cellRow * 4 + dy);
              if (sums_[i] == 0) continue;
              dots |= kBits[dx][dy];
              share.sum += sums_[i];
              share.bright = share.bright || dense(sums_[i]) || recent_[i] != 0;
            }
          }
        }
        if (dots == 0) continue;
        const bool right = shares[0].sum >= shares[1].sum;
        const bool bright = shares[right ? 0 : 1].bright;
        TerminalCell& cell =
            picture_.cells[static_cast<std::size_t>(top_ - 1 + cellRow) * picture_.columns +
                           cellColumn];
        cell.glyph = brailleCharacter(dots);
        cell.colour = bright ? (right ? kRight : kLeft) : (right ? kRightSparse : kLeftSparse);
      }
    }
  }

 private:
  // Two shades cannot show a log scale's gradations; on the square-root scale a dot is
  // dense from half the fullest's strength on, a quarter of its count.
  bool dense(std::uint64_t sum) const { return 4 * sum >= most_; }
  std::size_t dots() const { return static_cast<std::size_t>(kDotColumns) * rows_ * 4; }
  std::size_t index(Pendulum which, int x, int y) const {
    return (which == Pendulum::Left ? dots() : 0) + static_cast<std::size_t>(y) * kDotColumns + x;
  }

  TerminalPicture& picture_;
  int top_;
  int rows_;
  std::vector<std::uint64_t> sums_;
  std::uint64_t most_ = 0;
  std::vector<std::uint8_t> recent_;  // dots of the trail's newer half
};

// An area's title with its velocity range at the right end, "v ±16", where both fit.
std::u32string titled(const std::string& title, const std::string& shortTitle,
                      const DensityArea& area) {
  const std::u32string range = U"v \u00B1" + wide(velocityLabel(area.rangeExponent(), false));
  for (const std::string* text : {&title, &shortTitle}) {
    const int gap = kTerminalPanelColumns - static_cast<int>(text->size() + range.size());
    if (gap >= 1) return wide(*text) + std::u32string(gap, U' ') + range;
  }
  return wide(title);
}

// The angle's ticks under an area: -pi at its left edge, 0 in the middle, pi at the right.
void putAngleTicks(TerminalPicture& picture, int row) {
  putText(picture, row, 1, U"-\u03C0");
  putText(picture, row, kTerminalPanelColumns / 2 + 1, U"0");
  putText(picture, row, kTerminalPanelColumns * 3 / 4 - 1, U"angle");
  putText(picture, row, kTerminalPanelColumns, U"\u03C0");
}

}  // namespace

TerminalPicture blankTerminalPanel(int rows) {
  TerminalPicture picture;
  picture.rows = rows;
  picture.columns = kTerminalPanelColumns;
  picture.cells.assign(static_cast<std::size_t>(rows) * kTerminalPanelColumns, TerminalCell{});
  return picture;
}

int terminalPanelAreaRows(int rows) { return std::max(0, (rows - 7) / 2); }

TerminalPicture renderTerminalPanel(const AnalysisPanel& panel, int rows) {
  TerminalPicture picture = blankTerminalPanel(rows);
  char line[64];
  const PassReport& last = panel.last();
  std::snprintf(line, sizeof line, "t %.2f  step %lld", static_cast<double>(last.time),
                static_cast<long long>(panel.steps()));
  putText(picture, 1, 1, wide(line));
  std::snprintf(line, sizeof line, "h %g  E %.4f", static_cast<double>(last.stepSize),
                panel.energy());
  putText(picture, 2, 1, wide(line));
  putText(picture, 3, 1, U"right pendulum", kRight);
  putText(picture, 3, 17, U"left pendulum", kLeft);

  // Five rows of labels, the rest shared by the two areas.
  const int areaRows = terminalPanelAreaRows(rows);
  putText(picture, 4, 1, titled("phase portrait", "phase", panel.phasePortrait()));
  DotArea phase(picture, 5, areaRows);
  phase.gather(panel.phasePortrait());
  const std::vector<PhasePoint> trail = panel.trail();
  for (std::size_t i = 0; i < trail.size(); ++i) {
    const bool recent = i >= trail.size() / 2;
    phase.trailPoint(panel.phasePortrait(), Pendulum::Left, trail[i].leftAngle,
                     trail[i].leftVelocity, recent);
    phase.trailPoint(panel.phasePortrait(), Pendulum::Right, trail[i].rightAngle,
                     trail[i].rightVelocity, recent);
  }
  phase.draw();
  putAngleTicks(picture, 5 + areaRows);

  const auto count = static_cast<unsigned long long>(panel.sectionCount());
  std::snprintf(line, sizeof line, "section  %llu points", count);
  const std::string title = line;
  std::snprintf(line, sizeof line, "section  %llu pts", count);
  putText(picture, 6 + areaRows, 1, titled(title, line, panel.section()));
  DotArea section(picture, 7 + areaRows, areaRows);
  section.gather(panel.section());
  section.draw();
  putAngleTicks(picture, 7 + 2 * areaRows);
  return picture;
}

std::string panelTooNarrowText(int neededColumns, int terminalColumns) {
  return "the panel needs " + std::to_string(neededColumns) + " columns; this terminal has " +
         std::to_string(terminalColumns);
}

}  // namespace pendula

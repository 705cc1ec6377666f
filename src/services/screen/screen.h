// The emulated PC screen: the current mode, a picture of palette indices, a text
// grid of code-page-437 codes over it, the text cursor, the graphics viewport and
// the logical window. It is the single source of truth for what the user sees.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/runtime/print_target.h"
#include "services/screen/font.h"

namespace pendula {

// Screen mode numbers. 0 is the text mode the program starts in (80 x 25, shown as
// 640 x 400 with 8 x 16 cells); the others are the graphics modes.
inline constexpr int kStartupTextMode = 0;
inline constexpr int kModeCga = 2;       // 640 x 200, two colours, 8 x 8 cells
inline constexpr int kModeHercules = 3;  // 720 x 348, two colours, 9 x 14 cells
inline constexpr int kModeEga = 9;       // 640 x 350, 16 colours, 8 x 14 cells
inline constexpr int kModeVga = 12;      // 640 x 480, 16 colours, 8 x 16 cells, 30 rows

struct ModeInfo {
  int mode;
  int width;      // picture width in pixels
  int height;     // picture height in pixels
  int cellWidth;  // text cell in pixels
  int cellHeight;
  int rows;          // text rows at the mode's start
  int colours;       // 2 or 16
  int circleFactor;  // vertical radius = horizontal pixel radius * circleFactor / 256
  int textColour;    // the default foreground colour
};

// The geometry of a mode; nullptr for a mode number the screen does not know.
const ModeInfo* findMode(int mode);

// A point in the logical window (or in viewport pixels while no window is set).
struct WindowPoint {
  float x;
  float y;
};

enum class LineShape { Line, Box, FilledBox };

// A rectangle of pixels, corners included.
struct PixelBox {
  long long left, top, right, bottom;
};

class Screen {
 public:
  // The screen starts in the start-up text mode. `fonts` must outlive the screen.
  explicit Screen(const FontSet& fonts);

  // The graphics modes the display accepts; by default all four. Setting another
  // raises 5. The start-up text mode is always accepted.
  void setAcceptedModes(std::set<int> modes) { acceptedModes_ = std::move(modes); }
  const std::set<int>& acceptedModes() const { return acceptedModes_; }

  // Switches mode: error 5 when refused; clears the screen, cursor at row 1 column 1,
  // whole-screen viewport, no logical window.
  void setScreenMode(int mode);
  // Text geometry: 80 columns and the mode's rows (25, or 30 in mode 12); others raise 5.
  void setTextSize(int columns, int rows);

  // Moves the cursor; an omitted coordinate stays. Off the screen raises 5.
  void moveCursor(std::optional<int> row, std::optional<int> column);
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }

  // Prints `text` (code-page-437 bytes) at the cursor, then what `after` says. An item
  // longer than the rest of the row starts a new row unless the cursor is in column 1;
  // text wraps at column 80; a line end on the last row scrolls text and picture up.
  void printItem(std::string_view text, After after = After::Nothing);
  // Numbers print in their printed form.
  void printItem(float value, After after = After::Nothing);
  void printItem(std::int16_t value, After after = After::Nothing);
  void printItem(std::int32_t value, After after = After::Nothing);

  // Clears the viewport when one is set, else the whole screen; cursor to row 1, column 1.
  void clearScreen();

  // The graphics viewport, in pixels, inclusive corners in either order. Error 5 in
  // text mode or off the picture. Drawing is clipped to it; the window maps onto it.
  void setViewport(int x1, int y1, int x2, int y2);
  void resetViewport();

  // The logical window: x from x1 to x2, y from y1 to y2 growing upwards. The corners
  // are sorted; equal ones raise 5.
  void setWindow(float x1, float y1, float x2, float y2);

  // The pixel a window point maps to, by the exact rule (nearest integer, ties to even).
  int mapX(float x) const;
  int mapY(float y) const;

  // Drawing in window coordinates; error 5 in text mode. Colour 0 erases; on the
  // two-colour modes every other colour is the foreground; above 15 is 15.
  // Each returns the box of pixels it can have touched (empty for a NaN coordinate).
  PixelBox drawLine(WindowPoint from, WindowPoint to, int colour,
                    LineShape shape = LineShape::Line);
  // The outline of a circle of `radius` window x units, kept round on the screen.
  PixelBox drawCircle(WindowPoint centre, float radius, int colour);
  // A single point in the text colour.
  void plotPoint(WindowPoint point);

  // drawLine limited to the pixels inside the boxes (and the viewport): the same pixels
  // of the same line, fewer of them.
  void drawLineWithin(WindowPoint from, WindowPoint to, int colour,
                      std::span<const PixelBox> boxes);
  // Grows with every change of the mode, the viewport or the window: of the rule that
  // maps window points to pixels.
  std::uint64_t layoutVersion() const { return layoutVersion_; }

  // What front-ends and dumps read.
  const ModeInfo& modeInfo() const { return *mode_; }
  int mode() const { return mode_->mode; }
  int width() const { return mode_->width; }
  int height() const { return mode_->height; }
  int rows() const { return rows_; }
  int columns() const { return 80; }
  // Palette indices, row-major, width() * height().
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  std::uint8_t pixel(int x, int y) const { return pixels_[y * width() + x]; }
  // The code last printed in a text cell (32 where nothing was printed).
  std::uint8_t cell(int row, int column) const;
  // Grows whenever anything on the screen changes, so a front-end can tell.
  std::uint64_t version() const { return version_; }
  // The red, green, blue of a pixel value in the current mode.
  std::uint32_t rgb(std::uint8_t value) const;

  // The text grid as UTF-8: one line per row, trailing blanks removed, each ended by "\n".
  std::string textDump() const;

 private:
  // ...implementation state; see screen.cpp
  void clearAll();
  void lineEnd();
  void nextZone();
  void advanceRow();
  void putCharacter(std::uint8_t code);
  void drawGlyph(int row, int column, std::uint8_t code);
  void scrollUp();
  void setPixel(int x, int y, int colour);
  void fillRect(long long left, long long top, long long right, long long bottom,
                std::uint8_t colour);
  long long pixelX(float x) const;
  long long pixelY(float y) const;
  long long computePixelX(float x) const;
  long long computePixelY(float y) const;
  // The pixels of the last window coordinates mapped, valid while the layout stays: the
  // pendula map their pivots and the bob drawn last pass again and again.
  struct PixelMemo {
    struct Slot {
      std::uint32_t bits = 0;
      std::uint64_t layout = ~std::uint64_t{0};
      long long pixel = 0;
    };
    std::array<Slot, 16> slots;
  };
  template <class Compute>
  long long remembered(PixelMemo& memo, float value, Compute&& compute) const;
  // The horizontal and vertical pixel radii of a circle.
  std::pair<long long, long long> circleRadii(float radius) const;
  int drawColour(int colour) const;
  void requireGraphics() const;

  const FontSet& fonts_;
  std::set<int> acceptedModes_{kModeCga, kModeHercules, kModeEga, kModeVga};
  const ModeInfo* mode_;
  int rows_;
  int row_ = 1;
  int column_ = 1;
  // A character went into column 80: the cursor moves to the next row when the next
  // character comes, so a full row followed by a line end makes no empty row.
  bool wrapPending_ = false;
  std::vector<std::uint8_t> pixels_;
  std::vector<std::uint8_t> text_;
  bool viewportSet_ = false;
  int viewLeft_ = 0, viewTop_ = 0, viewRight_ = 0, viewBottom_ = 0;
  bool windowSet_ = false;
  float windowX1_ = 0, windowY1_ = 0, windowX2_ = 0, windowY2_ = 0;
  std::uint64_t version_ = 0;
  std::uint64_t layoutVersion_ = 0;
  mutable PixelMemo xMemo_, yMemo_;
};

}  // namespace pendula

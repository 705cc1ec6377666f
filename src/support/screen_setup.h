// The display settings chosen at start-up, and the table of the four adapters.
#pragma once

#include <cmath>

namespace pendula {

// Written only by setUpScreen; final once it returns.
struct ScreenSetup {
  float adapter = 0;        // 1 CGA, 2 EGA, 3 VGA, 4 Hercules (the mode on trial in the probe)
  float screenHeight = 0;   // pixels
  float verticalScale = 0;  // screenHeight / 200
  float textRowScale = 0;   // text rows / 25
  float aspectFactor = 0;   // calibrated horizontal aspect factor

  // The last text row: the nearest integer to 25 * textRowScale (25, or 30 on VGA).
  int lastRow() const { return static_cast<int>(std::nearbyint(25.0L * textRowScale)); }
};

struct AdapterInfo {
  int adapter;
  const char* name;
  int screenMode;
  int textRows;
  float screenHeight;
  float verticalScale;
  float textRowScale;
};

// The adapters by number 1 ... 4; nullptr for any other.
const AdapterInfo* findAdapter(int adapter);

}  // namespace pendula

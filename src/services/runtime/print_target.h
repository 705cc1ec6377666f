// What follows a printed item, on the screen and in files alike.
#pragma once

namespace pendula {

enum class After {
  Nothing,   // the cursor stays right after the item
  NextZone,  // on to the next print zone (columns 1, 15, 29, ...)
  LineEnd,   // to the start of the next row
};

// Print zones are 14 columns wide.
inline constexpr int kZoneWidth = 14;

}  // namespace pendula

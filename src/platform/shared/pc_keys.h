// The PC scan codes of the keys that type no character, and the key text the emulated
// keyboard gives for them: a code 0 followed by the scan code.
#pragma once

#include <string>

namespace pendula::pc {

inline constexpr int kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kHome = 71, kEnd = 79,
                     kPageUp = 73, kPageDown = 81, kInsert = 82, kDelete = 83, kShiftTab = 15;
// F1 to F10 are 59 to 68; F11 and F12 came later and lie apart.
inline constexpr int kF1 = 59, kF11 = 133, kF12 = 134;

// The scan code of function key `n` (1 to 12).
constexpr int functionKey(int n) { return n <= 10 ? kF1 + n - 1 : n == 11 ? kF11 : kF12; }

inline std::string scanKey(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

}  // namespace pendula::pc

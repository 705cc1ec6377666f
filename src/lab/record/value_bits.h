// The exact bits of floats and doubles as records and checkpoints write them.
#pragma once

#include <string>

namespace pendula::lab {

// The bits of a float in hexadecimal, "0x3c23d70a", and back.
std::string floatBits(float value);
// The bits of a double in hexadecimal, "0x3f847ae147ae147b".
std::string doubleBits(double value);
float floatFromBits(const std::string& text);
// Throws std::invalid_argument for a text that is not the bits of a finite double.
double doubleFromBits(const std::string& text);

}  // namespace pendula::lab

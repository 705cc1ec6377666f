// The shortest text that reads back to a float's or a double's very bits (std::to_chars),
// as the lab's messages, records and files write numbers.
#pragma once

#include <string>

namespace pendula::lab {

std::string shortestText(float value);
std::string shortestText(double value);

}  // namespace pendula::lab

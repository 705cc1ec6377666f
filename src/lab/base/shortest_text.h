// The shortest text that reads back to a float's or a double's very bits (std::to_chars),
// as the lab's messages, records and files write numbers; and rounded texts for reports.
#pragma once

#include <string>

namespace pendula::lab {

std::string shortestText(float value);
std::string shortestText(double value);

// `value` to `significant` digits (printf's %g), for what a person reads rather than
// what a program reads back.
std::string roundedText(double value, int significant);

}  // namespace pendula::lab

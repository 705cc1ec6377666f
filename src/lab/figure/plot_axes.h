// How a panel's axes label their ticks: PLplot's own numbers; numbers over a power of
// ten that the axis label names ("time (×10⁴)"), so that no multiplier is cut off at
// the picture's edge; or, on a wrapped angle's axis, multiples of π/2 labelled in π.
#pragma once

#include <string>

#include "lab/figure/plot_figure.h"

namespace pendula::lab {

struct AxisStyle {
  int exponent = 0;   // ticks read value / 10^exponent; 0 for PLplot's numbers
  bool inPi = false;  // ticks at multiples of π/2, labelled -π, -π/2, 0, π/2, π
  bool log = false;   // a log axis: PLplot's 10^n labels
};

// The style of an axis over `range`: in π when `angle`; else a power of ten for values
// of 10^4 and more or below 10^-3.
AxisStyle axisStyleOf(const AxisRange& range, bool angle, bool log);

// The spacing of the major ticks to give plbox (0 for PLplot's choice).
double majorTickOf(const AxisStyle& style);

// The axis label with the power of ten its ticks leave out.
std::string labelWithMultiplier(const std::string& label, const AxisStyle& style);

// The text of the tick at `value`.
std::string tickLabel(const AxisStyle& style, double value);

// Makes PLplot's labels of the two axes follow their styles; plbox options then need
// customOption() for an axis that is not PLplot's own.
void useAxisStyles(const AxisStyle& x, const AxisStyle& y);

// "o" (labels from the function) for an axis of our own labels, else "".
const char* customOption(const AxisStyle& style);

}  // namespace pendula::lab

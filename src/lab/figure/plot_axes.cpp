// Tick labels of our own, through PLplot's label function.
#include "lab/figure/plot_axes.h"

#include <plplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace pendula::lab {
namespace {

// The styles the label function reads while a panel's box is drawn.
AxisStyle xStyle, yStyle;

// PLplot calls this for a tick while plbox runs, so useAxisStyles() must have stored the styles by
// then; snprintf cuts a text that would overrun `length`.
void labelTick(PLINT axis, PLFLT value, char* label, PLINT length, PLPointer) {
  const std::string text = tickLabel(axis == PL_X_AXIS ? xStyle : yStyle, value);
  std::snprintf(label, static_cast<std::size_t>(length), "%s", text.c_str());
}

// Exponent -12 gives "⁻¹²": the sign is written apart, so the loop meets only decimal digits to
// index the table with.
std::string superscript(int exponent) {
  static const char* digits[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
  std::string text = exponent < 0 ? "⁻" : "";
  for (char c : std::to_string(std::abs(exponent))) text += digits[c - '0'];
  return text;
}

}  // namespace

AxisStyle axisStyleOf(const AxisRange& range, bool angle, bool log) {
  AxisStyle style;
  style.log = log;
  if (log) return style;
  if (angle) {
    style.inPi = true;
    return style;
  }
  const double largest = std::max(std::fabs(range.min), std::fabs(range.max));
  // Zero has no logarithm, and the negated test also catches NaN; such an axis keeps PLplot's
  // numbers.
  if (!(largest > 0) || !std::isfinite(largest)) return style;
  // Floor, not truncation, suits small values: 0.0005 has log10 near -3.3 and gives -4, so its
  // tick reads 5; 25000 gives 4 and reads 2.5.
  const int exponent = static_cast<int>(std::floor(std::log10(largest)));
  if (exponent >= 4 || exponent <= -4) style.exponent = exponent;
  return style;
}

double majorTickOf(const AxisStyle& style) { return style.inPi ? M_PI / 2 : 0; }

std::string labelWithMultiplier(const std::string& label, const AxisStyle& style) {
  if (style.exponent == 0) return label;
  return label + " (×10" + superscript(style.exponent) + ")";
}

std::string tickLabel(const AxisStyle& style, double value) {
  if (style.inPi) {
    // Rounding absorbs the error of a computed tick position: -3π/2 gives -3 and reads "-3π/2", 2π
    // gives 4 and reads "2π".
    const long halves = std::lround(value / (M_PI / 2));
    if (halves == 0) return "0";
    const char* sign = halves < 0 ? "-" : "";
    const long n = std::labs(halves);
    if (n % 2 == 1) return std::string(sign) + (n == 1 ? "" : std::to_string(n)) + "π/2";
    return std::string(sign) + (n == 2 ? "" : std::to_string(n / 2)) + "π";
  }
  // Exponent 0 divides by 1; a residue such as 1e-17 at the zero tick prints as 0.
  const double scaled = value / std::pow(10.0, style.exponent);
  char text[32];
  // Rounded to the ticks' own precision: a tick at 0.30000000000000004 reads 0.3.
  std::snprintf(text, sizeof text, "%.6g", std::fabs(scaled) < 1e-9 ? 0.0 : scaled);
  return text;
}

// Overwrites the pair that labelTick reads, so each panel needs its own call before its labelled
// box.
void useAxisStyles(const AxisStyle& x, const AxisStyle& y) {
  xStyle = x;
  yStyle = y;
  plslabelfunc(labelTick, nullptr);
}

const char* customOption(const AxisStyle& style) {
  return !style.log && (style.inPi || style.exponent != 0) ? "o" : "";
}

}  // namespace pendula::lab

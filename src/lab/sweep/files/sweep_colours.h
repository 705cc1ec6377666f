// The colours of a sweep's pictures: the diverging map of the Lyapunov exponent, the
// sequential map of the Kaplan-Yorke dimension, one colour for each period, the two
// kinds of motion and the colour of an overflowed point.
#pragma once

#include "lab/figure/plot_figure.h"
#include "lab/measures/motion_range.h"

namespace pendula::lab {

inline constexpr Rgb kOverflowColour{0, 0, 0};
inline constexpr Rgb kNoPeriodColour{170, 170, 170};

// From dark blue at t = -1 through near-white at 0 to dark red at 1 (ColorBrewer's RdBu,
// safe for colour-blind readers); t is clamped to [-1, 1].
Rgb divergingColour(double t);

// From dark purple at t = 0 through blue and green to yellow at 1 (viridis: its
// lightness rises evenly, safe for colour-blind readers); t is clamped to [0, 1].
Rgb sequentialColour(double t);

// Period 1 to 32 (0 for none found): seven colour-blind-safe hues, repeated darker,
// lighter, darker still and lighter still for the longer periods.
Rgb periodColour(int period);

Rgb motionColour(MotionKind kind);

}  // namespace pendula::lab

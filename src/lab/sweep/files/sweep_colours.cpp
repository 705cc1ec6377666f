// Colour maps of the sweep's pictures.
#include "lab/sweep/files/sweep_colours.h"

#include <algorithm>
#include <cmath>

namespace pendula::lab {

// Turns a value into an RGB colour for a picture. The two continuous maps clamp their value,
// stretch it over ten segments between eleven anchor colours and mix the two nearest anchors
// channel by channel. Periods and motion kinds pick from fixed colours instead. The functions
// share no changing state, so they can be called in any order.
Rgb divergingColour(double t) {
  static const Rgb anchors[] = {{5, 48, 97},     {33, 102, 172},  {67, 147, 195},  {146, 197, 222},
                                {209, 229, 240}, {247, 247, 247}, {253, 219, 199}, {244, 165, 130},
                                {214, 96, 77},   {178, 24, 43},   {103, 0, 31}};
  constexpr int last = 10;
  // NaN becomes 0, the near-white middle, before the clamp: a NaN would pass through it, and
  // converting NaN to int is undefined.
  const double at = (std::clamp(std::isnan(t) ? 0.0 : t, -1.0, 1.0) + 1) / 2 * last;
  // At t = 1, at is 10 and the cap keeps i at 9, so that anchors[i + 1] exists and f = 1 gives the
  // last anchor. t = 0.5 gives at = 7.5, halfway from anchor 7 to 8: {229, 131, 104}.
  const int i = std::min(last - 1, static_cast<int>(at));
  const double f = at - i;
  const auto mix = [f](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * f)); };
  return {mix(anchors[i].r, anchors[i + 1].r), mix(anchors[i].g, anchors[i + 1].g),
          mix(anchors[i].b, anchors[i + 1].b)};
}

Rgb sequentialColour(double t) {
  static const Rgb anchors[] = {{68, 1, 84},    {72, 36, 117},  {65, 68, 135},  {53, 95, 141},
                                {42, 120, 142}, {33, 145, 140}, {34, 168, 132}, {68, 191, 112},
                                {122, 209, 81}, {189, 223, 38}, {253, 231, 37}};
  constexpr int last = 10;
  const double at = std::clamp(std::isnan(t) ? 0.0 : t, 0.0, 1.0) * last;
  const int i = std::min(last - 1, static_cast<int>(at));
  const double f = at - i;
  const auto mix = [f](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * f)); };
  return {mix(anchors[i].r, anchors[i + 1].r), mix(anchors[i].g, anchors[i + 1].g),
          mix(anchors[i].b, anchors[i + 1].b)};
}

Rgb periodColour(int period) {
  // The bounds keep both table indices valid: period 32 reaches tier 4, the last one.
  if (period < 1 || period > 32) return kNoPeriodColour;
  static const Rgb hues[] = {{0, 114, 178},  {230, 159, 0},   {0, 158, 115}, {213, 94, 0},
                             {86, 180, 233}, {204, 121, 167}, {240, 228, 66}};
  // Each tier scales the hue towards black (below 1) or mixes it with white (above 0).
  struct Tier {
    double towards;
    bool white;
  };
  static const Tier tiers[] = {{0, true}, {0.38, false}, {0.45, true}, {0.62, false}, {0.7, true}};
  // Period 9 takes hue 1, {230, 159, 0}, and tier 1, 0.38 towards black: {143, 99, 0}.
  const Rgb hue = hues[(period - 1) % 7];
  const Tier tier = tiers[(period - 1) / 7];
  const auto shade = [&](int c) {
    return static_cast<int>(
        std::lround(tier.white ? c + (255 - c) * tier.towards : c * (1 - tier.towards)));
  };
  return {shade(hue.r), shade(hue.g), shade(hue.b)};
}

Rgb motionColour(MotionKind kind) {
  return kind == MotionKind::Rotating ? Rgb{230, 159, 0} : Rgb{0, 114, 178};
}

}  // namespace pendula::lab

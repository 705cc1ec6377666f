#include "lab/basins/attractor_catalogue.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace pendula::lab {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The difference of two wrapped angles, itself wrapped.
double angleGap(double a, double b) {
  const double d = a - b;
  return std::abs(d - kTwoPi * std::nearbyint(d / kTwoPi));
}

bool near(const SectionRow& a, const SectionRow& b, double tolerance) {
  return angleGap(a.rightAngle, b.rightAngle) <= tolerance &&
         angleGap(a.leftAngle, b.leftAngle) <= tolerance &&
         std::abs(a.rightVelocity - b.rightVelocity) <= tolerance &&
         std::abs(a.leftVelocity - b.leftVelocity) <= tolerance;
}

// The last cycle of the run's section points, starting from its least point (by right
// angle, then right velocity), so that one attractor gives one cycle however the run
// entered it.
std::vector<SectionRow> cycleOf(const PointResult& result) {
  const std::size_t p = static_cast<std::size_t>(result.period);
  std::vector<SectionRow> cycle(result.sections.end() - static_cast<std::ptrdiff_t>(p),
                                result.sections.end());
  const auto least = std::min_element(cycle.begin(), cycle.end(), [](const auto& a, const auto& b) {
    return std::tie(a.rightAngle, a.rightVelocity) < std::tie(b.rightAngle, b.rightVelocity);
  });
  std::rotate(cycle.begin(), least, cycle.end());
  return cycle;
}

}  // namespace

int AttractorCatalogue::classify(const PointResult& result) {
  if (result.overflowed) {
    ++overflowed_;
    return kOverflow;
  }
  if (result.period <= 0 || result.sections.size() < static_cast<std::size_t>(result.period)) {
    ++noPeriod_;
    return kNoPeriod;
  }
  const std::vector<SectionRow> cycle = cycleOf(result);
  for (std::size_t i = 0; i < attractors_.size(); ++i) {
    Attractor& known = attractors_[i];
    if (known.period != result.period) continue;
    // The least point may differ by less than the tolerance between two runs: compare
    // every rotation of the cycle.
    for (std::size_t shift = 0; shift < cycle.size(); ++shift) {
      bool same = true;
      for (std::size_t j = 0; j < cycle.size() && same; ++j) {
        same = near(known.cycle[j], cycle[(j + shift) % cycle.size()], tolerance_);
      }
      if (same) {
        ++known.points;
        return static_cast<int>(i) + 1;
      }
    }
  }
  attractors_.push_back({result.period, cycle, 1});
  return static_cast<int>(attractors_.size());
}

}  // namespace pendula::lab

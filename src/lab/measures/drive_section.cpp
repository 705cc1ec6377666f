// The drive-phase section: crossings of the phase and their Hermite interpolation.
#include "lab/measures/drive_section.h"

#include <cmath>

#include "services/runtime/errors.h"
#include "services/runtime/number_forms.h"

namespace pendula::lab {

namespace {

constexpr long double kTwoPi = 6.283185307179586476925286766559005768L;

// Cubic Hermite interpolation at fraction s of an interval of length h between the
// values y0, y1 with slopes d0, d1.
long double hermite(long double s, long double h, long double y0, long double d0, long double y1,
                    long double d1) {
  const long double s2 = s * s;
  const long double s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * y0 + (s3 - 2 * s2 + s) * h * d0 + (-2 * s3 + 3 * s2) * y1 +
         (s3 - s2) * h * d1;
}

}  // namespace

void appendSectionPoints(const PendulumParams& params, float phase, std::int64_t n,
                         const SimState& before, const SimState& now,
                         std::vector<SectionCrossing>& points) {
  using L = long double;
  const L omega = params.driveFrequency;
  const L phase0 = omega * before.time;
  const L phase1 = omega * now.time;
  // The crossings target + 2 pi k within (phase0, phase1].
  L k = std::floor((phase0 - phase) / kTwoPi) + 1;
  // Counted, since at phases beyond 2^64 adding 1 to k no longer changes it.
  for (int tries = 0; tries < kMaxCrossingsPerStep + 2; ++tries, k += 1) {
    const L target = phase + kTwoPi * k;
    if (target <= phase0) continue;  // rounding of the floor above
    if (target > phase1) break;
    const L h = L{now.time} - before.time;
    const L crossing = target / omega;
    const L s = (crossing - before.time) / h;
    Slopes d0, d1;
    try {
      d0 = derivatives(params, {before.rightAngle, before.rightVelocity, before.leftAngle,
                                before.leftVelocity, before.time});
      d1 = derivatives(
          params, {now.rightAngle, now.rightVelocity, now.leftAngle, now.leftVelocity, now.time});
    } catch (const RunError&) {
      throw SectionOverflow("slope");
    }
    // storeSingle raises run-time error 6 for a value beyond the float range.
    const auto stored = [](long double value, const char* quantity) {
      try {
        return storeSingle(value);
      } catch (const RunError&) {
        throw SectionOverflow(quantity);
      }
    };
    points.push_back(
        {s < 0.5L ? n - 1 : n, static_cast<float>(crossing),
         stored(hermite(s, h, before.rightAngle, d0.rightAngle, now.rightAngle, d1.rightAngle),
                "right_angle"),
         stored(hermite(s, h, before.rightVelocity, d0.rightVelocity, now.rightVelocity,
                        d1.rightVelocity),
                "right_velocity"),
         stored(hermite(s, h, before.leftAngle, d0.leftAngle, now.leftAngle, d1.leftAngle),
                "left_angle"),
         stored(
             hermite(s, h, before.leftVelocity, d0.leftVelocity, now.leftVelocity, d1.leftVelocity),
             "left_velocity")});
  }
}

bool driveTooFastForSection(float driveFrequency, float stepSize) {
  return static_cast<long double>(driveFrequency) * stepSize > kTwoPi * (kMaxCrossingsPerStep - 1);
}

void DriveSection::start(const PendulumParams& params, const SimState& state) {
  params_ = params;
  previous_ = state;
}

void DriveSection::advance(std::int64_t n, const SimState& now,
                           const std::function<void(const SectionCrossing&)>& found) {
  crossings_.clear();
  appendSectionPoints(params_, phase_, n, previous_, now, crossings_);
  for (const SectionCrossing& crossing : crossings_) found(crossing);
  previous_ = now;
}

}  // namespace pendula::lab

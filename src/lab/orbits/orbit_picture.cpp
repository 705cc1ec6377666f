/*
 * Samples a periodic orbit along the flow and lays the samples out as two angle-velocity panels.
 * orbitSamples starts from the orbit's section point and carries each sample into the next, so an
 * error in one step runs on through the rest. orbitFigure takes that array as it is and reads the
 * spacing of the section points back from its length, so it needs the closing sample too.
 */
#include "lab/orbits/orbit_picture.h"

#include <cmath>
#include <string>

#include "lab/orbits/drive_period_map.h"

namespace pendula::lab {

namespace {

// std::round takes halves away from zero, so pi first becomes -pi; the second line moves it back,
// which keeps the result in (-pi, pi] with one value for the seam.
double wrapped(double angle) {
  const double turned = angle - 2 * kPi * std::round(angle / (2 * kPi));
  return turned <= -kPi ? turned + 2 * kPi : turned;
}

}  // namespace

std::optional<std::vector<MapState>> orbitSamples(const OrbitSearch& search,
                                                  const PeriodicOrbit& orbit, int perPeriod) {
  DrivePeriodMap map;
  map.params = search.params;
  // One period whatever the orbit's, so that span() is divided into perPeriod parts of a single
  // drive period.
  map.periods = 1;
  const double part = map.span() / perPeriod;
  const int count = orbit.period * perPeriod;
  std::vector<MapState> samples = {orbit.state};
  samples.reserve(count + 1);
  for (int k = 0; k < count; ++k) {
    // The drive's phase where this part starts: the section's, then a part's turn more.
    map.phase = search.phase + 2 * kPi * (k % perPeriod) / perPeriod;
    const std::optional<MapState> next = map.flow(samples.back(), part);
    if (!next) return std::nullopt;
    samples.push_back(*next);
  }
  return samples;
}

Figure orbitFigure(const PeriodicOrbit& orbit, const std::vector<MapState>& samples) {
  Figure figure;
  figure.title = "Periodic orbit of period " + std::to_string(orbit.period) + " (" +
                 (orbit.stable() ? "stable" : "unstable") + ")";
  // The closing sample is left out of the division: 401 samples of a period 2 orbit give 200 to a
  // period.
  const int perPeriod =
      orbit.period > 0 ? static_cast<int>((samples.size() - 1) / orbit.period) : 1;
  const char* names[2] = {"right", "left"};
  for (int which = 0; which < 2; ++which) {
    Panel panel;
    panel.xLabel = std::string(names[which]) + " angle (rad)";
    panel.yLabel = std::string(names[which]) + " velocity (rad/time)";
    panel.xAngle = true;
    panel.xRange = AxisRange{-kPi, kPi};
    LineSeries line;
    line.label = "the orbit";
    line.colour = which == 0 ? DataColour::Blue : DataColour::Vermillion;
    PointSeries sections;
    // Discs in a colour apart from both curves, ringed in black, over the curve.
    sections.label = "section points";
    sections.colour = DataColour::Purple;
    sections.outline = DataColour::Black;
    sections.markRadius = 6;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const float angle = static_cast<float>(wrapped(samples[i][2 * which]));
      const float velocity = static_cast<float>(samples[i][2 * which + 1]);
      // Where the angle wraps the curve goes on at the axis's other end.
      if (!line.x.empty() && std::abs(angle - line.x.back()) > kPi) {
        panel.lines.push_back(line);
        line.x.clear();
        line.y.clear();
        line.label.clear();
      }
      line.x.push_back(angle);
      line.y.push_back(velocity);
      // The last sample is the return to the first and gets no mark, so period p gives p marks.
      if (i % perPeriod == 0 && i + 1 < samples.size()) {
        sections.x.push_back(angle);
        sections.y.push_back(velocity);
      }
    }
    panel.lines.push_back(line);
    panel.points.push_back(sections);
    figure.panels.push_back(panel);
  }
  return figure;
}

}  // namespace pendula::lab

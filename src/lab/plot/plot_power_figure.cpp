// The spectrum picture: log power against angular frequency, with the drive frequency,
// its multiples and its halves marked. The floor of each spectrum, fourteen decades
// below its top where the rounding of the samples hides everything, lies beneath the
// axis; a series without power is named in the legend and not drawn.
#include <cmath>
#include <limits>

#include "lab/plot/plot_kinds.h"
#include "lab/plot/plot_labels.h"
#include "lab/plot/plot_power.h"

namespace pendula::lab {
namespace {

// Where a spectrum has fallen for good to eight decades below its highest power, with a
// quarter more room: beyond that lies only the floor of rounding noise.
double visibleTop(const Spectrum& s) {
  float highest = -std::numeric_limits<float>::infinity();
  for (float p : s.logPower) highest = std::max(highest, p);
  std::size_t last = 0;
  for (std::size_t k = 0; k < s.logPower.size(); ++k) {
    if (s.logPower[k] > highest - 8) last = k;
  }
  return 1.25 * s.frequency[last];
}

// The label of the mark at `half` halves of the drive frequency: "Ω/2", "Ω", "3Ω/2",
// "2Ω", ...
std::string markLabel(int half) {
  if (half == 2) return "Ω";
  if (half % 2 == 0) return std::to_string(half / 2) + "Ω";
  return (half == 1 ? std::string("Ω") : std::to_string(half) + "Ω") + "/2";
}

}  // namespace

FigureResult spectrumFigure(const PlotRequest& request, const std::vector<LoadedInput>& inputs) {
  Panel panel;
  panel.xLabel = "angular frequency (rad/time)";
  panel.yLabel = request.velocities ? "power of the velocity (log)" : "power of the angle (log)";
  panel.logY = true;
  int colour = 0;
  double top = 0;
  // The highest power, and the highest of the series' floors of rounding noise.
  double floor = -std::numeric_limits<double>::infinity(), highest = floor;
  auto add = [&](const LoadedInput& input, std::string label, const std::vector<float>& values,
                 double interval) -> std::string {
    if (values.size() < kMinSpectrumSamples) {
      return input.name + ": a spectrum needs at least " + std::to_string(kMinSpectrumSamples) +
             " samples, the series has " + std::to_string(values.size());
    }
    if (!(interval > 0) || !std::isfinite(interval)) {
      return input.name + ": the samples are not spaced in time, so there is no spectrum";
    }
    Spectrum s = powerSpectrum(values, interval);
    if (!std::isfinite(s.frequency.back())) {
      return input.name + ": its samples lie too close in time for a picture of their spectrum";
    }
    LineSeries line;
    line.colour = static_cast<DataColour>(colour++ % 6);
    if (s.silent) {
      // Nothing to draw; the legend says why.
      line.label = std::move(label) + ": no power";
      panel.lines.push_back(std::move(line));
      return "";
    }
    top = std::max(top, visibleTop(s));
    floor = std::max<double>(floor, s.floor);
    for (float p : s.logPower) highest = std::max<double>(highest, p);
    line.label = std::move(label);
    line.x = std::move(s.frequency);
    line.y = std::move(s.logPower);
    panel.lines.push_back(std::move(line));
    return "";
  };
  for (const LoadedInput& input : inputs) {
    std::string error;
    if (input.trajectory) {
      const Trajectory& run = *input.trajectory;
      const double interval =
          run.size() > 1
              ? (static_cast<double>(run.time.back()) - run.time.front()) / (run.size() - 1)
              : 0;
      const char* which = request.velocities ? "velocity" : "angle";
      error = add(input, labelFor(std::string("right ") + which, input, inputs.size()),
                  request.velocities ? run.rightVelocity : run.rightAngle, interval);
      if (error.empty()) {
        error = add(input, labelFor(std::string("left ") + which, input, inputs.size()),
                    request.velocities ? run.leftVelocity : run.leftAngle, interval);
      }
    } else {
      if (request.velocities) return {std::nullopt, needsCsv(input, "velocity spectrum")};
      error = add(input, baseName(input.name), input.angles->angle, input.values.inputs.stepSize);
    }
    if (!error.empty()) return {std::nullopt, error};
  }
  // The drive frequency, its multiples and its halves, when every input has the same.
  double omega = inputs.empty() ? 0 : inputs.front().values.inputs.driveFrequency;
  for (const LoadedInput& input : inputs) {
    if (input.values.inputs.driveFrequency != omega) omega = 0;
  }
  double nyquist = 0;
  for (const LineSeries& line : panel.lines) {
    if (!line.x.empty()) nyquist = std::max<double>(nyquist, line.x.back());
  }
  if (omega > 0) top = std::max(top, 3.5 * omega);
  top = std::min(top, nyquist);
  panel.xRange = AxisRange{0, top};
  // The floor and the noise just above it lie beneath the y axis, so they do not show as
  // a flat line.
  if (floor < highest) panel.yRange = AxisRange{std::min(floor + 0.5, highest - 1), highest + 0.5};
  if (omega > 0) {
    for (int half = 1; half <= 16 && half * omega / 2 <= top; ++half) {
      panel.marks.push_back(half * omega / 2);
      panel.markLabels.push_back(markLabel(half));
    }
  }
  Figure figure;
  setTitle(figure, "Power spectrum", request, inputs);
  figure.panels.push_back(std::move(panel));
  return {std::move(figure), ""};
}

}  // namespace pendula::lab

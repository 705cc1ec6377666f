// The five kinds of picture: angles or velocities over time, phase portraits,
// Poincaré sections, power spectra and energies.
#include "lab/plot/plot_kinds.h"

#include <cmath>
#include <limits>

#include "lab/measures/wrap_angle.h"
#include "lab/plot/plot_energy.h"
#include "lab/plot/plot_power.h"
#include "services/runtime/number_forms.h"

namespace pendula::lab {
namespace {

constexpr float kPi = static_cast<float>(M_PI);

std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A label for a series of `input`; with several inputs the file tells them apart.
std::string labelFor(const std::string& what, const LoadedInput& input, std::size_t inputs) {
  return inputs > 1 ? baseName(input.name) + ": " + what : what;
}

std::string shortNumber(float value) {
  std::string text = plainForm(value, NumberKind::Single);
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

std::vector<float> wrapped(const std::vector<float>& angles) {
  std::vector<float> out(angles.size());
  for (std::size_t i = 0; i < angles.size(); ++i) out[i] = wrapAngle(angles[i]);
  return out;
}

std::string needsCsv(const LoadedInput& input, const char* kind) {
  return input.name + ": the " + kind +
         " picture needs velocities and time: give a CSV of collect, not a .dat file";
}

const AxisRange kAngleRange{-M_PI, M_PI};

FigureResult timeFigure(const PlotRequest& request, const std::vector<LoadedInput>& inputs) {
  Panel panel;
  panel.xLabel = request.steps ? "step" : "time";
  const char* quantity = request.velocities ? "velocity" : "angle";
  const char* unit = request.velocities ? " (rad/time)" : " (rad)";
  const bool wrap = request.wrap && !request.velocities;
  int colour = 0;
  auto add = [&](std::string label, std::vector<float> x, const std::vector<float>& y) {
    LineSeries line;
    line.label = std::move(label);
    line.colour = static_cast<DataColour>(colour++ % 6);
    line.x = std::move(x);
    line.y = wrap ? wrapped(y) : y;
    line.breakAbove = wrap ? kPi : 0;
    panel.lines.push_back(std::move(line));
  };
  for (const LoadedInput& input : inputs) {
    if (input.trajectory) {
      const Trajectory& run = *input.trajectory;
      std::vector<float> x = run.time;
      if (request.steps) {
        for (std::size_t i = 0; i < run.size(); ++i) x[i] = static_cast<float>(run.step[i]);
      }
      if (request.velocities) {
        add(labelFor("right velocity", input, inputs.size()), x, run.rightVelocity);
        add(labelFor("left velocity", input, inputs.size()), std::move(x), run.leftVelocity);
      } else {
        add(labelFor("right angle", input, inputs.size()), x, run.rightAngle);
        add(labelFor("left angle", input, inputs.size()), std::move(x), run.leftAngle);
      }
    } else {
      if (request.velocities) return {std::nullopt, needsCsv(input, "velocity")};
      const std::vector<float>& angle = input.angles->angle;
      std::vector<float> x(angle.size());
      for (std::size_t i = 0; i < angle.size(); ++i) {
        const long double n = i + 1;
        x[i] = static_cast<float>(request.steps ? n : n * request.params.stepSize);
      }
      add(baseName(input.name), std::move(x), angle);
    }
  }
  if (panel.lines.size() == 1) {
    panel.yLabel = panel.lines[0].label + unit;
  } else {
    panel.yLabel = std::string(quantity) + unit;
  }
  if (wrap) panel.yRange = kAngleRange;
  Figure figure;
  setTitle(figure, request.velocities ? "Velocities over time" : "Angles over time", request);
  figure.panels.push_back(std::move(panel));
  return {std::move(figure), ""};
}

// Phase portraits (joined paths) and sections (points): one panel per pendulum, or
// both in one with `overlay`.
FigureResult phaseFigure(const PlotRequest& request, const std::vector<LoadedInput>& inputs,
                         bool section) {
  Panel right, left, both;
  right.xLabel = "right angle (rad)";
  right.yLabel = "right velocity (rad/time)";
  left.xLabel = "left angle (rad)";
  left.yLabel = "left velocity (rad/time)";
  both.xLabel = "angle (rad)";
  both.yLabel = "velocity (rad/time)";
  int colour = 0;
  for (const LoadedInput& input : inputs) {
    if (!input.trajectory) return {std::nullopt, needsCsv(input, section ? "section" : "phase")};
    const Trajectory& run = *input.trajectory;
    auto series = [&](const char* which, const std::vector<float>& angle,
                      const std::vector<float>& velocity) {
      PointSeries s;
      s.label = labelFor(which, input, inputs.size());
      s.colour = static_cast<DataColour>(colour++ % 6);
      s.x = wrapped(angle);
      s.y = velocity;
      s.joined = !section;
      s.breakAbove = 0;
      return s;
    };
    PointSeries r = series("right pendulum", run.rightAngle, run.rightVelocity);
    PointSeries l = series("left pendulum", run.leftAngle, run.leftVelocity);
    if (!section) r.breakAbove = l.breakAbove = kPi;  // cut where the angle wraps
    if (request.overlay) {
      both.points.push_back(std::move(r));
      both.points.push_back(std::move(l));
    } else {
      right.points.push_back(std::move(r));
      left.points.push_back(std::move(l));
    }
  }
  Figure figure;
  setTitle(figure, section ? "Poincaré section" : "Phase portraits", request);
  if (request.overlay) {
    both.xRange = kAngleRange;
    figure.panels.push_back(std::move(both));
  } else {
    right.xRange = left.xRange = kAngleRange;
    figure.panels.push_back(std::move(right));
    figure.panels.push_back(std::move(left));
  }
  return {std::move(figure), ""};
}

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

FigureResult spectrumFigure(const PlotRequest& request, const std::vector<LoadedInput>& inputs) {
  Panel panel;
  panel.xLabel = "angular frequency (rad/time)";
  panel.yLabel = request.velocities ? "power of the velocity (log)" : "power of the angle (log)";
  panel.logY = true;
  int colour = 0;
  double top = 0;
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
    top = std::max(top, visibleTop(s));
    LineSeries line;
    line.label = std::move(label);
    line.colour = static_cast<DataColour>(colour++ % 6);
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
      error = add(input, baseName(input.name), input.angles->angle, request.params.stepSize);
    }
    if (!error.empty()) return {std::nullopt, error};
  }
  // The drive frequency, its multiples and its halves.
  const double omega = request.params.driveFrequency;
  double nyquist = 0;
  for (const LineSeries& line : panel.lines) nyquist = std::max<double>(nyquist, line.x.back());
  if (omega > 0) top = std::max(top, 3.5 * omega);
  top = std::min(top, nyquist);
  panel.xRange = AxisRange{0, top};
  if (omega > 0) {
    for (int half = 1; half <= 16 && half * omega / 2 <= top; ++half) {
      panel.marks.push_back(half * omega / 2);
      std::string label;
      if (half == 1) label = "Ω/2";
      if (half == 2) label = "Ω";
      if (half == 4) label = "2Ω";
      if (half == 6) label = "3Ω";
      panel.markLabels.push_back(label);
    }
  }
  Figure figure;
  setTitle(figure, "Power spectrum", request);
  figure.panels.push_back(std::move(panel));
  return {std::move(figure), ""};
}

FigureResult energyFigure(const PlotRequest& request, const std::vector<LoadedInput>& inputs) {
  Panel panel;
  panel.xLabel = request.steps ? "step" : "time";
  panel.yLabel = "energy";
  int colour = 0;
  for (const LoadedInput& input : inputs) {
    if (!input.trajectory) return {std::nullopt, needsCsv(input, "energy")};
    const Trajectory& run = *input.trajectory;
    EnergySeries e = energiesOf(run, request.params);
    std::vector<float> x = run.time;
    if (request.steps) {
      for (std::size_t i = 0; i < run.size(); ++i) x[i] = static_cast<float>(run.step[i]);
    }
    auto add = [&](const char* what, std::vector<float>& y) {
      LineSeries line;
      line.label = labelFor(what, input, inputs.size());
      line.colour = static_cast<DataColour>(colour++ % 6);
      line.x = x;
      line.y = std::move(y);
      panel.lines.push_back(std::move(line));
    };
    add("kinetic", e.kinetic);
    add("potential", e.potential);
    add("coupling", e.coupling);
    add("drive work", e.driveWork);
    add("friction work", e.frictionWork);
  }
  Figure figure;
  setTitle(figure, "Energy", request);
  figure.panels.push_back(std::move(panel));
  return {std::move(figure), ""};
}

}  // namespace

void setTitle(Figure& figure, const std::string& what, const PlotRequest& request) {
  std::string title = what;
  std::string files;
  for (const std::string& input : request.inputs) {
    files += (files.empty() ? "" : ", ") + baseName(input);
  }
  if (!files.empty()) title += " of " + files;
  const PendulumParams defaults = PlotRequest::defaultParams();
  const PendulumParams& p = request.params;
  std::string changed;
  auto note = [&](const char* name, float value, float standard) {
    if (value != standard) {
      changed += (changed.empty() ? "" : ", ") + std::string(name) + " " + shortNumber(value);
    }
  };
  note("right friction", p.rightFriction, defaults.rightFriction);
  note("drive amplitude", p.driveAmplitude, defaults.driveAmplitude);
  note("drive frequency", p.driveFrequency, defaults.driveFrequency);
  note("left friction", p.leftFriction, defaults.leftFriction);
  note("coupling", p.coupling, defaults.coupling);
  note("step size", p.stepSize, defaults.stepSize);
  figure.title = title;
  if (!request.model.empty()) {
    changed = request.model + " model" + (changed.empty() ? "" : ", " + changed);
  }
  figure.subtitle = changed;
}

FigureResult buildFigure(const PlotRequest& request, const std::vector<LoadedInput>& inputs) {
  switch (request.kind) {
    case PlotKind::Time:
      return timeFigure(request, inputs);
    case PlotKind::Phase:
      return phaseFigure(request, inputs, false);
    case PlotKind::Section:
      return phaseFigure(request, inputs, true);
    case PlotKind::Spectrum:
      return spectrumFigure(request, inputs);
    case PlotKind::Energy:
      return energyFigure(request, inputs);
  }
  return {std::nullopt, "unknown kind of picture"};
}

}  // namespace pendula::lab

// The five kinds of picture: angles or velocities over time, phase portraits,
// Poincaré sections, power spectra and energies.
#include "lab/plot/plot_kinds.h"

#include <cmath>

#include "lab/measures/wrap_angle.h"
#include "lab/plot/plot_labels.h"

namespace pendula::lab {
namespace {

constexpr float kPi = static_cast<float>(M_PI);

std::vector<float> wrapped(const std::vector<float>& angles) {
  std::vector<float> out(angles.size());
  for (std::size_t i = 0; i < angles.size(); ++i) out[i] = wrapAngle(angles[i]);
  return out;
}

const AxisRange kAngleRange{-M_PI, M_PI};

// Each trajectory adds two lines, right then left, and each input with angles alone adds one. The
// first input that can't be drawn ends the whole figure with its message, so no partial picture is
// returned.
FigureResult timeFigure(const PlotRequest& request, const std::vector<LoadedInput>& inputs) {
  Panel panel;
  panel.xLabel = request.steps ? "step" : "time";
  const char* quantity = request.velocities ? "velocity" : "angle";
  const char* unit = request.velocities ? " (rad/time)" : " (rad)";
  // Velocities are never wrapped, even when wrapping is asked for.
  const bool wrap = request.wrap && !request.velocities;
  int colour = 0;
  auto add = [&](std::string label, std::vector<float> x, const std::vector<float>& y) {
    LineSeries line;
    line.label = std::move(label);
    // The count runs on across all inputs, so the seventh line has the first one's colour again.
    line.colour = static_cast<DataColour>(colour++ % 6);
    line.x = std::move(x);
    line.y = wrap ? wrapped(y) : y;
    // A wrapped angle jumps by nearly 2 pi, well above this limit; 0 goes with unwrapped values,
    // which have no such jumps to cut.
    line.breakAbove = wrap ? kPi : 0;
    panel.lines.push_back(std::move(line));
  };
  for (const LoadedInput& input : inputs) {
    if (input.trajectory) {
      const Trajectory& run = *input.trajectory;
      std::vector<float> x = run.time;
      if (request.steps) {
        // A float holds whole numbers exactly only up to 16777216; beyond that neighbouring steps
        // may share an x.
        for (std::size_t i = 0; i < run.size(); ++i) x[i] = static_cast<float>(run.step[i]);
      }
      if (request.velocities) {
        // The first call copies x and the second moves it away, so their order matters.
        add(labelFor("right velocity", input, inputs.size()), x, run.rightVelocity);
        add(labelFor("left velocity", input, inputs.size()), std::move(x), run.leftVelocity);
      } else {
        add(labelFor("right angle", input, inputs.size()), x, run.rightAngle);
        add(labelFor("left angle", input, inputs.size()), std::move(x), run.leftAngle);
      }
    } else {
      if (request.velocities) return {std::nullopt, needsCsv(input, "velocity")};
      const std::vector<float>& angle = input.angles->angle;
      const double h = input.values.inputs.stepSize;
      std::vector<double> times(angle.size());
      for (std::size_t i = 0; i < angle.size(); ++i) {
        // Sample i is placed after i + 1 steps: at step size 0.01 the first angle stands at 0.01,
        // not 0, and the third at 0.03.
        const double n = static_cast<double>(i + 1);
        times[i] = request.steps ? n : n * h;
      }
      std::size_t beyond = 0;
      // The times are worked out in double and narrowed here; when one can't be drawn, beyond
      // holds its index, and the message counts from 1 as the axis does.
      std::optional<std::vector<float>> x = drawable(times, beyond);
      if (!x) {
        return {std::nullopt, input.name + ": sample " + std::to_string(beyond + 1) +
                                  " at step size " + shortNumber(h) +
                                  " lies beyond the times a picture can draw"};
      }
      add(baseName(input.name), std::move(*x), angle);
    }
  }
  // A lone line can only come from an input with angles alone, since a trajectory adds two; its
  // label then names the axis, in radians because velocities were turned away above.
  if (panel.lines.size() == 1) {
    panel.yLabel = panel.lines[0].label + unit;
  } else {
    panel.yLabel = std::string(quantity) + unit;
  }
  if (wrap) {
    panel.yRange = kAngleRange;
    panel.yAngle = true;
  }
  Figure figure;
  setTitle(figure, request.velocities ? "Velocities over time" : "Angles over time", request,
           inputs);
  figure.panels.push_back(std::move(panel));
  return {std::move(figure), ""};
}

// Phase portraits (joined paths) and sections (points): one panel per pendulum, or
// both in one with `overlay`.
FigureResult phaseFigure(const PlotRequest& request, const std::vector<LoadedInput>& inputs,
                         bool section) {
  // All three panels are prepared, but only both or the pair right and left is filled and handed
  // on, depending on overlay.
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
    // Makes one pendulum's series. The angle is wrapped here whatever request.wrap says, because
    // the axis always spans one turn.
    auto series = [&](const char* which, const std::vector<float>& angle,
                      const std::vector<float>& velocity) {
      PointSeries s;
      s.label = labelFor(which, input, inputs.size());
      // Right is built before left, so the first input gets colours 0 and 1, the second 2 and 3,
      // and the fourth starts over at 0.
      s.colour = static_cast<DataColour>(colour++ % 6);
      s.x = wrapped(angle);
      s.y = velocity;
      // Every sample is plotted in either mode; nothing here picks samples by drive phase, so a
      // section needs a trajectory already taken at the section.
      s.joined = !section;
      // Dense portraits and sections show where the motion spends its time.
      s.shaded = true;
      // Stays 0 for a section, whose points are not joined and so have no path to cut.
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
  setTitle(figure, section ? "Poincaré section" : "Phase portraits", request, inputs);
  // Set on all three panels, as the branch below decides which are used.
  right.xAngle = left.xAngle = both.xAngle = true;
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

}  // namespace

// Picks the builder for the requested kind. Phase portraits and sections share one, told apart by
// the last argument; a failure comes back as an empty figure with its message.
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
  // Reached only when kind holds a value outside the five cases. With no default in the switch, a
  // compiler can warn when a new kind is left out.
  return {std::nullopt, "unknown kind of picture"};
}

}  // namespace pendula::lab

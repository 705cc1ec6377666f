// The float clock's notes of a program-model sweep, from the clock's own sums.
#include "lab/sweep/sweep_clock_notes.h"

#include <algorithm>
#include <cmath>

#include "lab/step/program_clock.h"

namespace pendula::lab {

namespace {

// The notes of a clock summed by `step` for `steps` steps, or until it stops.
std::vector<std::string> notesOf(float step, std::int64_t steps) {
  ClockWatch watch(step);
  float time = 0;
  for (std::int64_t n = 0; n < steps; ++n) {
    const float next = time + step;  // the run loop's storeSingle(time + step): one rounding
    watch.advanced(time, next);
    if (next == time) break;  // it stays stopped
    time = next;
  }
  return watch.notes();
}

// The smallest drive frequency of the grid: the runs that count section points take
// longest there.
double slowestDrive(const SweepSettings& settings) {
  for (const GridAxis& axis : settings.grid.axes) {
    if (axis.value == SweepValue::DriveFrequency) {
      return axis.lowest();
    }
  }
  return settings.base[SweepValue::DriveFrequency];
}

// The steps of the longest run at step size `step`: its measured steps, or those in which
// the slowest drive turns as often as the section points counted.
std::int64_t longestRun(const SweepSettings& settings, float step) {
  if (settings.measures.sections == 0) return settings.ignore + settings.store;
  const double turns = static_cast<double>(settings.measures.sections) + 1;
  const double steps = std::ceil(turns * 6.283185307179586 / (slowestDrive(settings) * step));
  return settings.ignore +
         static_cast<std::int64_t>(std::min(steps, static_cast<double>(kMaxMeasuredSteps)));
}

}  // namespace

std::vector<std::string> sweepClockNotes(const SweepSettings& settings) {
  if (settings.model == LabModel::Ode) return {};
  for (const GridAxis& axis : settings.grid.axes) {
    if (axis.value != SweepValue::StepSize) continue;
    std::vector<std::string> notes;
    // The notes of the shortest and the longest step size (one of a single value).
    std::vector<double> ends = {axis.lowest()};
    if (axis.highest() != ends[0]) ends.push_back(axis.highest());
    if (axis.even() && axis.to < axis.from) std::reverse(ends.begin(), ends.end());
    for (const double end : ends) {
      const float step = static_cast<float>(end);
      for (const std::string& note : notesOf(step, longestRun(settings, step))) {
        notes.push_back("at step size " + shortestText(step) + ", " + note);
      }
    }
    return notes;
  }
  const float step = static_cast<float>(settings.base[SweepValue::StepSize]);
  return notesOf(step, longestRun(settings, step));
}

}  // namespace pendula::lab

// A cell's own run for the window: its result by the sweep's batch path, its section
// points by the same path with the section measure, and its states stepped alone.
#include "lab/explore/explore_point.h"

#include <cmath>
#include <deque>
#include <stdexcept>

#include "lab/step/ode/ode_model.h"
#include "lab/sweep/run/ode_sweep_points.h"
#include "lab/sweep/run/sweep_step.h"
#include "services/runtime/errors.h"

namespace pendula::lab {

namespace {

constexpr int kOverflow = 6;

// Keeps the last `most` states handed to it.
class LastStates {
 public:
  explicit LastStates(std::size_t most) : most_(most) {}
  void add(const ExploreState& state) {
    if (most_ == 0) return;
    if (states_.size() == most_) states_.pop_front();
    states_.push_back(state);
  }
  std::vector<ExploreState> take() { return {states_.begin(), states_.end()}; }

 private:
  std::size_t most_;
  std::deque<ExploreState> states_;
};

// The measured steps of the drawing's run: the view's count, or as many as are kept
// when the view counts section points instead.
std::int64_t drawnSteps(const SweepSettings& settings, std::size_t states) {
  return settings.measures.sections > 0 ? static_cast<std::int64_t>(states) : settings.store;
}

std::vector<ExploreState> odeTrajectory(const SweepSettings& settings, const SweepInputs& inputs,
                                        std::size_t states) {
  OdeRunStart run = startOdeRun(inputs);
  for (std::int64_t n = 0; n < settings.ignore; ++n) {
    if (odeStep(run.params, run.state) != OdeQuantity::None) return {};
  }
  LastStates kept(states);
  const std::int64_t steps = drawnSteps(settings, states);
  for (std::int64_t n = 0; n < steps; ++n) {
    if (odeStep(run.params, run.state) != OdeQuantity::None) break;
    const OdeState& s = run.state;
    kept.add({odeTime(run.params, s.step), s.right.remainder, s.rightVelocity, s.left.remainder,
              s.leftVelocity});
  }
  return kept.take();
}

double wrapped(float angle) {
  constexpr double kTwoPi = 6.283185307179586;
  const double r = std::remainder(static_cast<double>(angle), kTwoPi);
  return r <= -kTwoPi / 2 ? r + kTwoPi : r;
}

std::vector<ExploreState> programTrajectory(const SweepSettings& settings,
                                            const SweepInputs& inputs, std::size_t states) {
  RunStart run = startRun(inputs);
  LastStates kept(states);
  try {
    for (std::int64_t n = 0; n < settings.ignore; ++n) sweepStep(run.params, run.state);
    const std::int64_t steps = drawnSteps(settings, states);
    for (std::int64_t n = 0; n < steps; ++n) {
      sweepStep(run.params, run.state);
      const SimState& s = run.state;
      kept.add(
          {s.time, wrapped(s.rightAngle), s.rightVelocity, wrapped(s.leftAngle), s.leftVelocity});
    }
  } catch (const RunError& error) {
    if (error.code != kOverflow) throw;
  }
  return kept.take();
}

}  // namespace

ExplorePoint runExplorePoint(const ExploreView& view, std::int64_t cell, std::size_t states) {
  const SweepSettings& settings = view.settings;
  if (cell < 0 || cell >= settings.grid.points()) {
    throw std::out_of_range("cell " + std::to_string(cell) + " is not one of the view's " +
                            std::to_string(settings.grid.points()));
  }
  ExplorePoint point;
  point.cell = cell;
  point.inputs = settings.grid.inputsAt(settings.base, cell);
  const std::int64_t cells[] = {cell};
  point.result = measureGridPoints(settings, cells).front();
  SweepSettings sectioned = settings;
  sectioned.measures = SweepMeasures{};
  sectioned.measures.section = true;
  sectioned.measures.sectionPhase = settings.measures.sectionPhase;
  sectioned.measures.sections = settings.measures.sections;
  point.sections = std::move(measureGridPoints(sectioned, cells).front().sections);
  point.trajectory = settings.model == LabModel::Ode
                         ? odeTrajectory(settings, point.inputs, states)
                         : programTrajectory(settings, point.inputs, states);
  return point;
}

}  // namespace pendula::lab

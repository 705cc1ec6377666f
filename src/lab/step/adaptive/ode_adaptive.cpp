// The ode model's adaptive integrators: Boost.Odeint's controlled steppers across each sample
// interval, from the angles' remainders, with the drive's phase taken from the exact clock.
#include "lab/step/adaptive/ode_adaptive.h"

#include <algorithm>
#include <boost/numeric/odeint/stepper/bulirsch_stoer.hpp>
#include <boost/numeric/odeint/stepper/controlled_runge_kutta.hpp>
#include <boost/numeric/odeint/stepper/runge_kutta_dopri5.hpp>
#include <boost/numeric/odeint/stepper/runge_kutta_fehlberg78.hpp>
#include <cmath>
#include <vector>

#include "lab/step/ode/ode_lanes.h"
#include "lab/step/ode/ode_scalar_ops.h"

namespace pendula::lab {

namespace {

namespace odeint = boost::numeric::odeint;

// A point within an interval: the right remainder and velocity, the left remainder and
// velocity. (A vector rather than an array: odeint's steppers copy their scratch states
// when they are built, which for an array means copying doubles never set.)
using Point = std::vector<double>;

using ode::ScalarOps;

// The first quantity of a point that is not finite. (odeint's error estimate is the
// largest of the quantities' errors, which passes over one that is not a number: a step
// that meets one is accepted, and shows here.)
OdeQuantity firstNonFinite(const Point& x) {
  if (!std::isfinite(x[0])) return OdeQuantity::RightAngle;
  if (!std::isfinite(x[1])) return OdeQuantity::RightVelocity;
  if (!std::isfinite(x[2])) return OdeQuantity::LeftAngle;
  if (!std::isfinite(x[3])) return OdeQuantity::LeftVelocity;
  return OdeQuantity::None;
}

// The equations over one interval, in tau = t - n h: the drive's phase starts from the
// clock's exact phase at step n, and the coupling's stretch is the fixed difference of the
// whole turns plus that of the remainders.
class IntervalSystem {
 public:
  IntervalSystem(const ode::LaneParams<double>& params, double frequency, double startPhase,
                 double turnDifference)
      : params_(params),
        frequency_(frequency),
        startPhase_(startPhase),
        turnDifference_(turnDifference) {}

  void operator()(const Point& x, Point& slopes, double tau) const {
    const double drive = ode::scalarSine(startPhase_ + frequency_ * tau);
    double right = 0, left = 0;
    ode::slopes<ScalarOps>(params_, x[0], x[1], x[2], x[3], turnDifference_ + (x[2] - x[0]), drive,
                           right, left);
    slopes[0] = x[1];
    slopes[1] = right;
    slopes[2] = x[3];
    slopes[3] = left;
  }

 private:
  ode::LaneParams<double> params_;
  double frequency_, startPhase_, turnDifference_;
};

struct IntervalResult {
  OdeRunFailure failure = OdeRunFailure::None;
  OdeQuantity quantity = OdeQuantity::None;
};

// Takes `x` from tau = 0 to tau = h with the controlled stepper's own steps, clipping the
// last one to end on h exactly. `dt` is the step to try first, and is left as the one to
// try first in the next interval.
template <class Stepper>
IntervalResult crossInterval(Stepper& stepper, const IntervalSystem& system, Point& x, double h,
                             double& dt) {
  // A stepper that carries slopes from step to step (the first-same-as-last of
  // Dormand-Prince) must take them anew: the system and the remainders have changed.
  if constexpr (requires { stepper.reset(); }) stepper.reset();
  double tau = 0;
  for (std::int64_t tries = 0; tau < h; ++tries) {
    if (tries == kOdeMaxTriesPerInterval) return {OdeRunFailure::TooManyTries};
    const bool last = h - tau <= dt;
    double step = last ? h - tau : dt;
    double t = tau;
    if (stepper.try_step(system, x, t, step) == odeint::success) {
      const OdeQuantity quantity = firstNonFinite(x);
      if (quantity != OdeQuantity::None) return {OdeRunFailure::LeftDoubleRange, quantity};
      tau = last ? h : t;
      // A clipped last step says little of the step the motion allows: the next interval
      // starts from the larger of that step's suggestion and the step it was clipped from.
      dt = last ? std::max(step, dt) : step;
    } else {
      // Rejected, with a smaller step proposed in `step`.
      if (!(step > 0) || tau + step == tau) return {OdeRunFailure::StepVanished};
      dt = step;
    }
  }
  return {};
}

// The adaptive run's loop over the sample intervals with one stepper.
template <class Stepper>
void runIntervals(Stepper& stepper, const OdeParams& params, OdeState& state, std::int64_t steps,
                  const std::function<void(const OdeState&)>& sample, OdeRunOutcome& outcome) {
  ode::LaneParams<double> p{};
  p.rightFriction = params.rightFriction;
  p.driveAmplitude = params.driveAmplitude;
  p.leftFriction = params.leftFriction;
  p.coupling = params.coupling;
  const double h = params.stepSize;
  double dt = h;
  Point x(4);
  for (std::int64_t i = 0; i < steps; ++i) {
    // The whole turns' share of the coupling's stretch, as in the fixed step.
    const double turnDifference =
        ode::turnDifference<ScalarOps>(state.left.turns, state.right.turns);
    const IntervalSystem system(p, params.driveFrequency,
                                drivePhase(params, static_cast<double>(state.step)),
                                turnDifference);
    x = {state.right.remainder, state.rightVelocity, state.left.remainder, state.leftVelocity};
    const IntervalResult result = crossInterval(stepper, system, x, h, dt);
    if (result.failure != OdeRunFailure::None) {
      outcome.failure = result.failure;
      outcome.quantity = result.quantity;
      outcome.step = state.step;
      return;
    }
    const TurnAngle right = turnAngleOf(x[0]);
    const TurnAngle left = turnAngleOf(x[2]);
    state.right = {state.right.turns + right.turns, right.remainder};
    state.rightVelocity = x[1];
    state.left = {state.left.turns + left.turns, left.remainder};
    state.leftVelocity = x[3];
    state.step += 1;
    if (sample) sample(state);
  }
  outcome.step = state.step;
}

template <class ErrorStepper>
using Controlled = odeint::controlled_runge_kutta<ErrorStepper>;

}  // namespace

const char* odeIntegratorName(OdeIntegrator integrator) {
  switch (integrator) {
    case OdeIntegrator::Rk4:
      return "rk4";
    case OdeIntegrator::Fehlberg78:
      return "rkf78";
    case OdeIntegrator::DormandPrince5:
      return "dopri5";
    case OdeIntegrator::BulirschStoer:
      return "bulirsch-stoer";
  }
  return "rk4";
}

std::optional<OdeIntegrator> odeIntegratorNamed(std::string_view name) {
  for (const OdeIntegrator integrator :
       {OdeIntegrator::Rk4, OdeIntegrator::Fehlberg78, OdeIntegrator::DormandPrince5,
        OdeIntegrator::BulirschStoer}) {
    if (name == odeIntegratorName(integrator)) return integrator;
  }
  return std::nullopt;
}

std::string odeRunMessage(const OdeRunOutcome& outcome) {
  const std::string where =
      " between steps " + std::to_string(outcome.step) + " and " + std::to_string(outcome.step + 1);
  std::string what;
  switch (outcome.failure) {
    case OdeRunFailure::None:
      return "";
    case OdeRunFailure::LeftDoubleRange:
      what = std::string(odeQuantityName(outcome.quantity)) + " left the double range" + where;
      break;
    case OdeRunFailure::StepVanished:
      what = "the step size shrank to nothing" + where + "; a looser tolerance may do";
      break;
    case OdeRunFailure::TooManyTries:
      what = "more than " + std::to_string(kOdeMaxTriesPerInterval) + " tries" + where +
             "; a looser tolerance or a smaller step size may do";
      break;
    case OdeRunFailure::BadTolerance:
      what = "the tolerance must be a positive finite number";
      break;
    case OdeRunFailure::BadStepSize:
      what = "the step size must be a positive finite number";
      break;
  }
  return std::string(odeIntegratorName(outcome.integrator)) + ": " + what;
}

OdeRunOutcome odeAdaptiveRun(const OdeParams& params, OdeState& state, std::int64_t steps,
                             OdeIntegrator integrator, double tolerance,
                             const std::function<void(const OdeState&)>& sample) {
  OdeRunOutcome outcome;
  outcome.integrator = integrator;
  outcome.step = state.step;
  if (integrator == OdeIntegrator::Rk4) {
    for (std::int64_t i = 0; i < steps; ++i) {
      const OdeQuantity quantity = odeStep(params, state);
      if (quantity != OdeQuantity::None) {
        outcome.failure = OdeRunFailure::LeftDoubleRange;
        outcome.quantity = quantity;
        break;
      }
      if (sample) sample(state);
    }
    outcome.step = state.step;
    return outcome;
  }
  if (!(tolerance > 0) || !std::isfinite(tolerance)) {
    outcome.failure = OdeRunFailure::BadTolerance;
    return outcome;
  }
  if (!(params.stepSize > 0) || !std::isfinite(params.stepSize)) {
    outcome.failure = OdeRunFailure::BadStepSize;
    return outcome;
  }
  switch (integrator) {
    case OdeIntegrator::Fehlberg78: {
      using Stepper = Controlled<odeint::runge_kutta_fehlberg78<Point>>;
      Stepper stepper{Stepper::error_checker_type(tolerance, tolerance)};
      runIntervals(stepper, params, state, steps, sample, outcome);
      break;
    }
    case OdeIntegrator::DormandPrince5: {
      using Stepper = Controlled<odeint::runge_kutta_dopri5<Point>>;
      Stepper stepper{Stepper::error_checker_type(tolerance, tolerance)};
      runIntervals(stepper, params, state, steps, sample, outcome);
      break;
    }
    case OdeIntegrator::BulirschStoer: {
      odeint::bulirsch_stoer<Point> stepper(tolerance, tolerance);
      runIntervals(stepper, params, state, steps, sample, outcome);
      break;
    }
    case OdeIntegrator::Rk4:
      break;
  }
  return outcome;
}

}  // namespace pendula::lab

// Adaptive high-order integrators of the ode model (Boost.Odeint) beside its fixed RK4 step,
// on the same sample grid, to check what the fixed step gives.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lab/step/ode/ode_model.h"

namespace pendula::lab {

// How a run advances from one sample to the next: the fixed RK4 step (odeStep) or an
// adaptive integrator that steps inside each sample interval under an error tolerance:
// Runge-Kutta-Fehlberg 7(8), Dormand-Prince 5(4), Bulirsch-Stoer extrapolation.
enum class OdeIntegrator { Rk4, Fehlberg78, DormandPrince5, BulirschStoer };

// "rk4", "rkf78", "dopri5", "bulirsch-stoer"; and back, nothing for an unknown name.
const char* odeIntegratorName(OdeIntegrator integrator);
std::optional<OdeIntegrator> odeIntegratorNamed(std::string_view name);

// The absolute and relative error allowed in each of the adaptive integrators' steps.
inline constexpr double kOdeDefaultTolerance = 1e-10;

// The most steps (accepted or rejected) an adaptive integrator may try within one sample
// interval before the run gives up.
inline constexpr std::int64_t kOdeMaxTriesPerInterval = 100000;

// Why a run stopped before its last step.
enum class OdeRunFailure {
  None,
  LeftDoubleRange,  // a quantity became infinite or not a number (`quantity` says which)
  StepVanished,     // the adaptive step shrank below what the interval's clock resolves
  TooManyTries,     // an interval needed more than kOdeMaxTriesPerInterval tries
  BadTolerance,     // the tolerance is not a positive finite number (adaptive only)
  BadStepSize,      // the sample step h is not a positive finite number (adaptive only)
};

// How a run ended. On a failure the state is the last sample reached, at step `step`,
// and the interval that failed is the one from `step` to `step + 1`.
struct OdeRunOutcome {
  OdeRunFailure failure = OdeRunFailure::None;
  OdeQuantity quantity = OdeQuantity::None;
  OdeIntegrator integrator = OdeIntegrator::Rk4;
  std::int64_t step = 0;
  bool ok() const { return failure == OdeRunFailure::None; }
};

// A sentence for the user: what failed, where and with which integrator; empty when the
// run ended well.
std::string odeRunMessage(const OdeRunOutcome& outcome);

// Advances `state` by `steps` sample steps of size h = params.stepSize (none when `steps`
// is not positive), calling `sample` (when given) after each one with the state at step n,
// whose time is exactly odeTime(params, n): the samples of the fixed step's run.
//
// Rk4 takes odeStep once per sample and ignores the tolerance. The adaptive integrators
// cover each interval [n h, (n + 1) h] with steps of their own choice, under `tolerance`
// as both the absolute and the relative error per step, ending exactly on its end. Each
// interval starts from the angles' remainders, adds the difference of their whole turns
// to the coupling's stretch as a constant, and takes the drive as
// sin(drivePhase(n) + W tau) at tau = t - n h, so that neither the angles nor the clock
// lose precision over long runs; at its end the remainders are brought back into
// [-pi, pi] and their turns counted.
OdeRunOutcome odeAdaptiveRun(const OdeParams& params, OdeState& state, std::int64_t steps,
                             OdeIntegrator integrator, double tolerance = kOdeDefaultTolerance,
                             const std::function<void(const OdeState&)>& sample = {});

}  // namespace pendula::lab

// The ode model's collection loop.
#include "lab/collect/ode_collect_run.h"

#include <charconv>
#include <functional>
#include <string>

#include "lab/base/lab_errors.h"
#include "lab/base/shortest_text.h"
#include "lab/base/stop_signals.h"

namespace pendula::lab {

namespace {

// Runs the ode model's collection as two passes over one state, the transient steps and then the
// sampled ones. Both go through advance, which leaves the stepping to odeAdaptiveRun and turns a
// failed outcome into an OverflowError that names the place. The callbacks given to it count the
// steps, look for a stop request and feed the observers.
constexpr std::int64_t kReportEvery = 1024;

// `steps` steps from `state`, each handed to `sample`; a failure names the first step
// it could not take, counted as `what` counts (from `first`).
void advance(const OdeParams& params, OdeState& state, std::int64_t steps, OdeIntegrator integrator,
             double tolerance, const char* what, std::int64_t first,
             const std::function<void(const OdeState&)>& sample) {
  const OdeRunOutcome outcome = odeAdaptiveRun(params, state, steps, integrator, tolerance, sample);
  if (outcome.ok()) return;
  // outcome.step counts from the start of the run, the message within its pass: with first 500 and
  // outcome.step 502 it names step 3, at the time of step 502.
  const std::string where = std::string(what) + std::to_string(outcome.step - first + 1) +
                            " at time " + shortestText(odeTime(params, outcome.step));
  if (outcome.failure == OdeRunFailure::LeftDoubleRange) {
    throw OverflowError("overflow in " + where + ": " + odeQuantityName(outcome.quantity) +
                        " leaves the double range");
  }
  throw OverflowError("the integrator stopped in " + where + ": " + odeRunMessage(outcome));
}

}  // namespace

OdeParams odeParamsOf(const OdeInputs& in) {
  // The values go in by position, so this order must match OdeParams.
  return OdeParams{in.rightFriction, in.driveAmplitude, in.driveFrequency,
                   in.leftFriction,  in.coupling,       in.stepSize};
}

OdeState odeStateOf(const OdeInputs& in) {
  return odeStart(in.rightAngle, in.rightVelocity, in.leftAngle, in.leftVelocity);
}

void runOdeCollection(const OdeInputs& inputs, std::int64_t ignore, std::int64_t store,
                      const std::vector<OdeSampleObserver*>& observers, StepCounter* counter,
                      OdeIntegrator integrator, double tolerance) {
  const OdeParams params = odeParamsOf(inputs);
  OdeState state = odeStateOf(inputs);
  std::int64_t done = 0;
  const auto tick = [&] {
    // The count runs on through both passes: after 1000 transient steps the first report comes at
    // sampled step 24.
    if (++done % kReportEvery != 0) return;
    checkStop();
    if (counter != nullptr) counter->stepsDone(done);
  };
  advance(params, state, ignore, integrator, tolerance, "transient step ", state.step,
          [&](const OdeState&) { tick(); });
  for (OdeSampleObserver* observer : observers) observer->start(params, state);
  // Taken after the transient, so that samples count from 1: if the state stands at step 500, step
  // 501 is sample 1.
  const std::int64_t first = state.step;
  advance(params, state, store, integrator, tolerance, "step ", first, [&](const OdeState& now) {
    for (OdeSampleObserver* observer : observers) observer->sample(now.step - first, now);
    tick();
  });
  // The last steps can fall between two reports: of 8000, the loop reports up to 7168, and the
  // final count is sent here.
  checkStop();
  if (counter != nullptr) counter->stepsDone(done);
}

}  // namespace pendula::lab

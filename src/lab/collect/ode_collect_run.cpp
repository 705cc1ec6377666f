// The ode model's collection loop.
#include "lab/collect/ode_collect_run.h"

#include <charconv>
#include <string>

#include "lab/base/lab_errors.h"
#include "lab/base/stop_signals.h"

namespace pendula::lab {

namespace {

constexpr std::int64_t kReportEvery = 1024;

std::string shortest(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

void step(const OdeParams& params, OdeState& state, const char* what, std::int64_t number) {
  const OdeQuantity overflow = odeStep(params, state);
  if (overflow == OdeQuantity::None) return;
  throw OverflowError("overflow in " + std::string(what) + std::to_string(number) + " at time " +
                      shortest(odeTime(params, state.step)) + ": " + odeQuantityName(overflow) +
                      " leaves the double range");
}

}  // namespace

OdeParams odeParamsOf(const OdeInputs& in) {
  return OdeParams{in.rightFriction, in.driveAmplitude, in.driveFrequency,
                   in.leftFriction,  in.coupling,       in.stepSize};
}

OdeState odeStateOf(const OdeInputs& in) {
  return odeStart(in.rightAngle, in.rightVelocity, in.leftAngle, in.leftVelocity);
}

void runOdeCollection(const OdeInputs& inputs, std::int64_t ignore, std::int64_t store,
                      const std::vector<OdeSampleObserver*>& observers, StepCounter* counter) {
  const OdeParams params = odeParamsOf(inputs);
  OdeState state = odeStateOf(inputs);
  std::int64_t done = 0;
  const auto tick = [&] {
    if (++done % kReportEvery != 0) return;
    checkStop();
    if (counter != nullptr) counter->stepsDone(done);
  };
  for (std::int64_t i = 1; i <= ignore; ++i) {
    step(params, state, "transient step ", i);
    tick();
  }
  for (OdeSampleObserver* observer : observers) observer->start(params, state);
  for (std::int64_t n = 1; n <= store; ++n) {
    step(params, state, "step ", n);
    for (OdeSampleObserver* observer : observers) observer->sample(n, state);
    tick();
  }
  checkStop();
  if (counter != nullptr) counter->stepsDone(done);
}

}  // namespace pendula::lab

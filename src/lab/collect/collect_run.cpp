// The batch collection's stepping loop and the one choice of its step.
#include "lab/collect/collect_run.h"

#include <charconv>
#include <string>

#include "lab/base/lab_errors.h"
#include "lab/base/shortest_text.h"
#include "lab/base/stop_signals.h"
#include "lab/measures/drive_section.h"
#include "lab/step/guarded_step.h"
#include "lab/step/overflow_quantity.h"
#include "services/runtime/errors.h"
#include "services/runtime/number_forms.h"

namespace pendula::lab {

namespace {

// How many steps go by between two looks at the clock-free counters and the stop flag.
constexpr std::int64_t kReportEvery = 1024;

// One step and the time advance of a pass; an overflow is named with its place.
class Stepping {
 public:
  Stepping(const PendulumParams& params, SimState& state, Stepper stepper, ClockWatch* clock)
      : params_(params), state_(state), stepper_(stepper), clock_(clock) {}

  void step(const char* what, std::int64_t number) {
    const SimState before = state_;
    try {
      stepper_(params_, state_);
      state_.time = storeSingle(static_cast<long double>(state_.time) + params_.stepSize);
      if (clock_ != nullptr) clock_->advanced(before.time, state_.time);
    } catch (const RunError& error) {
      if (error.code != 6) throw;
      std::string quantity = overflowingQuantity(params_, before);
      if (quantity.empty()) quantity = "time";  // only the time's advance is left
      throw OverflowError("overflow in " + std::string(what) + std::to_string(number) +
                          " at time " + shortestText(before.time) + ": " + quantity +
                          " leaves the float range");
    }
  }

 private:
  const PendulumParams& params_;
  SimState& state_;
  Stepper stepper_;
  ClockWatch* clock_;
};

}  // namespace

Stepper chooseStepper(bool reference) {
  if (reference) return rk4Step;  // the definition of every number
  // The guarded step gives the reference's bits, and its overflows at the same formula.
  return [](const PendulumParams& params, SimState& state) { guardedRk4Step(params, state); };
}

void runCollection(const ModelInputs& inputs, std::int64_t ignore, std::int64_t store,
                   Stepper stepper, const std::vector<SampleObserver*>& observers,
                   StepCounter* counter, ClockWatch* clock) {
  const PendulumParams params = paramsOf(inputs);
  SimState state = stateOf(inputs);
  Stepping stepping(params, state, stepper, clock);
  std::int64_t done = 0;
  const auto tick = [&] {
    if (++done % kReportEvery != 0) return;
    checkStop();
    if (counter != nullptr) counter->stepsDone(done);
  };
  // The transient pass counts with a whole number here: its float counter in the
  // dialog stops growing at 2^24, where a longer transient would never end.
  for (std::int64_t i = 1; i <= ignore; ++i) {
    stepping.step("transient step ", i);
    tick();
  }
  for (SampleObserver* observer : observers) observer->start(params, state);
  for (std::int64_t n = 1; n <= store; ++n) {
    stepping.step("step ", n);
    try {
      for (SampleObserver* observer : observers) observer->sample(n, state);
    } catch (const SectionOverflow& overflow) {
      throw OverflowError("overflow in step " + std::to_string(n) + " at time " +
                          shortestText(state.time) + ": " + overflow.what());
    }
    tick();
  }
  checkStop();
  if (counter != nullptr) counter->stepsDone(done);
}

}  // namespace pendula::lab

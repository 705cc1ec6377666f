// The stepping of a batch collection: a restart with the given values, the transient
// steps from time 0, then one sample after each further step, handed to observers.
// It computes exactly what the data-collection run of the interactive program does.
#pragma once

#include <cstdint>
#include <vector>

#include "lab/base/step_counter.h"
#include "lab/collect/collect_settings.h"
#include "lab/step/program_clock.h"
#include "main/pendulum_model.h"

namespace pendula::lab {

// One integration step of the four integrated values; `time` is left unchanged.
using Stepper = void (*)(const PendulumParams&, SimState&);

// The step a collection uses; `reference` forces the reference Runge-Kutta step.
Stepper chooseStepper(bool reference);

// Receives the run: the state where sampling starts (after the transient, sample 0),
// then sample n = the state after the n-th step past it.
class SampleObserver {
 public:
  virtual ~SampleObserver() = default;
  virtual void start(const PendulumParams& /*params*/, const SimState& /*state*/) {}
  virtual void sample(std::int64_t n, const SimState& state) = 0;
};

// Runs `ignore` transient steps and `store` sampled ones. Throws OverflowError when the
// model leaves the float range and StopRequested on SIGINT or SIGTERM (the flag of
// StopSignals is looked at between steps). `counter` may be null.
// `clock`, when given, watches the float clock's every advance.
void runCollection(const ModelInputs& inputs, std::int64_t ignore, std::int64_t store,
                   Stepper stepper, const std::vector<SampleObserver*>& observers,
                   StepCounter* counter, ClockWatch* clock = nullptr);

}  // namespace pendula::lab

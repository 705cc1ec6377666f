// The stepping of a batch collection in the ode model: the transient steps from time 0,
// then one sample after each further step, handed to observers; the time of step n is
// n * h.
#pragma once

#include <cstdint>
#include <vector>

#include "lab/base/model_inputs.h"
#include "lab/base/step_counter.h"
#include "lab/step/adaptive/ode_adaptive.h"
#include "lab/step/ode/ode_model.h"

namespace pendula::lab {

// Receives the run: the state where sampling starts (after the transient, sample 0),
// then sample n = the state after the n-th step past it.
class OdeSampleObserver {
 public:
  virtual ~OdeSampleObserver() = default;
  virtual void start(const OdeParams& /*params*/, const OdeState& /*state*/) {}
  virtual void sample(std::int64_t n, const OdeState& state) = 0;
};

OdeParams odeParamsOf(const OdeInputs& inputs);
OdeState odeStateOf(const OdeInputs& inputs);

// Runs `ignore` transient steps and `store` sampled ones, by the fixed RK4 step or an
// adaptive integrator at `tolerance` that reaches the same sample times. Throws
// OverflowError when a value leaves the double range or the integrator cannot go on, and
// StopRequested on SIGINT or SIGTERM (looked at between steps). `counter` may be null.
void runOdeCollection(const OdeInputs& inputs, std::int64_t ignore, std::int64_t store,
                      const std::vector<OdeSampleObserver*>& observers, StepCounter* counter,
                      OdeIntegrator integrator = OdeIntegrator::Rk4,
                      double tolerance = kOdeDefaultTolerance);

}  // namespace pendula::lab

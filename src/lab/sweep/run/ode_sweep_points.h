// The runs of a sweep's grid points in the ode model: one point alone by the scalar
// kernel, the definition, and points in batches on the widest kernel (or the one
// PENDULA_KERNEL names), with the same results to the bit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lab/measures/point_measures.h"
#include "lab/step/ode/ode_model.h"
#include "lab/sweep/run/run_abandon.h"
#include "lab/sweep/run/sweep_values.h"

namespace pendula::lab {

struct OdeRunStart {
  OdeParams params;
  OdeState state;
};

// A run as the ode model begins it with these values: step 0, the angles as turns and
// remainders.
OdeRunStart startOdeRun(const SweepInputs& inputs);

// `ignore` steps, then `store` measured steps (or, with measures.sections, as many as it
// takes to find that many section points, at most `maxSteps`). A value leaving the
// double range marks the point as overflowed. SIGINT or SIGTERM (StopSignals) ends the
// run with StopRequested.
PointResult measureOdePoint(const SweepInputs& inputs, std::int64_t ignore, std::int64_t store,
                            const SweepMeasures& measures, std::int64_t maxSteps);

// The same for several points at once on the batch kernel: measureOdePoint's results.
// With `carry` (one entry a point), a point whose entry holds a state starts from it at
// step 0 instead of from its inputs' angles and velocities, and every entry is left
// holding the point's state after its last step, or nothing when it overflowed. With
// `abandoned`, the runs end with RunsAbandoned once it says so.
std::vector<PointResult> measureOdeBatch(std::span<const SweepInputs> inputs, std::int64_t ignore,
                                         std::int64_t store, const SweepMeasures& measures,
                                         std::int64_t maxSteps,
                                         std::span<std::optional<OdeState>> carry = {},
                                         const AbandonCheck& abandoned = {});

}  // namespace pendula::lab

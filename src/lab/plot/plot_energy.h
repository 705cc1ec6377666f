// The energies of the two pendula along a run, and the work of the drive and friction.
#pragma once

#include <vector>

#include "lab/base/model_inputs.h"
#include "lab/plot/series_input.h"

namespace pendula::lab {

// Per sample: kinetic energy ½ωR² + ½ωL², potential energy (1 − cos θR) + (1 − cos θL),
// coupling energy ½k(θR − θL)², their sum (the total), and the work done since the
// first sample by the drive (∫ A sin(Ωt) ωR dt) and by friction (−∫ γR ωR² + γL ωL² dt,
// never positive), both by the trapezoid rule over the samples. The balance is the
// total's change since the first sample less the two works: zero but for the error of
// the quadrature (and of the run), the check that the energies add up.
struct EnergySeries {
  std::vector<double> kinetic, potential, coupling, total, driveWork, frictionWork, balance;
};

EnergySeries energiesOf(const Trajectory& run, const OdeInputs& values);

}  // namespace pendula::lab

// The energies of the two pendula along a run, and the work of the drive and friction.
#pragma once

#include "lab/plot/series_input.h"
#include "main/pendulum_model.h"

namespace pendula::lab {

// Per sample: kinetic energy ½ωR² + ½ωL², potential energy (1 − cos θR) + (1 − cos θL),
// coupling energy ½k(θR − θL)², and the work done since the first sample by the drive
// (∫ A sin(Ωt) ωR dt) and by friction (−∫ γR ωR² + γL ωL² dt, never positive), both by
// the trapezoid rule over the samples. With these, kinetic + potential + coupling
// changes by drive + friction work, up to the error of the quadrature.
struct EnergySeries {
  std::vector<float> kinetic, potential, coupling, driveWork, frictionWork;
};

EnergySeries energiesOf(const Trajectory& run, const PendulumParams& params);

}  // namespace pendula::lab

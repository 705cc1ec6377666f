// Energies and work along a trajectory. A picture needs no more than double precision;
// the two running sums are kept in extended precision over millions of samples.
#include "lab/plot/plot_energy.h"

#include <cmath>

namespace pendula::lab {

EnergySeries energiesOf(const Trajectory& run, const PendulumParams& params) {
  EnergySeries e;
  const std::size_t n = run.size();
  e.kinetic.resize(n);
  e.potential.resize(n);
  e.coupling.resize(n);
  e.driveWork.resize(n);
  e.frictionWork.resize(n);
  const double k = params.coupling;
  const double amplitude = params.driveAmplitude;
  const double omega = params.driveFrequency;
  const double gammaR = params.rightFriction;
  const double gammaL = params.leftFriction;
  long double drive = 0, friction = 0;
  double lastDrivePower = 0, lastFrictionPower = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double tr = run.rightAngle[i], tl = run.leftAngle[i];
    const double wr = run.rightVelocity[i], wl = run.leftVelocity[i];
    e.kinetic[i] = static_cast<float>(0.5 * wr * wr + 0.5 * wl * wl);
    e.potential[i] = static_cast<float>((1 - std::cos(tr)) + (1 - std::cos(tl)));
    e.coupling[i] = static_cast<float>(0.5 * k * (tr - tl) * (tr - tl));
    const double drivePower =
        amplitude == 0 ? 0 : amplitude * std::sin(omega * static_cast<double>(run.time[i])) * wr;
    const double frictionPower = -(gammaR * wr * wr + gammaL * wl * wl);
    if (i > 0) {
      const double dt = static_cast<double>(run.time[i]) - run.time[i - 1];
      drive += 0.5L * (lastDrivePower + drivePower) * dt;
      friction += 0.5L * (lastFrictionPower + frictionPower) * dt;
    }
    lastDrivePower = drivePower;
    lastFrictionPower = frictionPower;
    e.driveWork[i] = static_cast<float>(drive);
    e.frictionWork[i] = static_cast<float>(friction);
  }
  return e;
}

}  // namespace pendula::lab

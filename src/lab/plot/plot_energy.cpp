// Energies and work along a trajectory, in double precision; the two running sums are
// kept in extended precision over millions of samples.
#include "lab/plot/plot_energy.h"

#include <cmath>

namespace pendula::lab {

EnergySeries energiesOf(const Trajectory& run, const OdeInputs& values) {
  EnergySeries e;
  const std::size_t n = run.size();
  for (auto* series : {&e.kinetic, &e.potential, &e.coupling, &e.total, &e.driveWork,
                       &e.frictionWork, &e.balance}) {
    series->resize(n);
  }
  const double k = values.coupling;
  const double amplitude = values.driveAmplitude;
  const double omega = values.driveFrequency;
  const double gammaR = values.rightFriction;
  const double gammaL = values.leftFriction;
  // Work done since the first sample, which itself adds nothing.
  long double drive = 0, friction = 0;
  double lastDrivePower = 0, lastFrictionPower = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double tr = run.rightAngle[i], tl = run.leftAngle[i];
    const double wr = run.rightVelocity[i], wl = run.leftVelocity[i];
    e.kinetic[i] = 0.5 * wr * wr + 0.5 * wl * wl;
    e.potential[i] = (1 - std::cos(tr)) + (1 - std::cos(tl));
    // The angles must come unwrapped: the coupling reads their whole difference, and a turn taken
    // off one of them would change the energy.
    e.coupling[i] = 0.5 * k * (tr - tl) * (tr - tl);
    e.total[i] = e.kinetic[i] + e.potential[i] + e.coupling[i];
    // Without a drive the power is exactly 0, even where omega times the time overflows and the
    // sine would be NaN.
    const double drivePower =
        amplitude == 0 ? 0 : amplitude * std::sin(omega * static_cast<double>(run.time[i])) * wr;
    const double frictionPower = -(gammaR * wr * wr + gammaL * wl * wl);
    if (i > 0) {
      // Widened before subtracting, so that the difference of two close times is not rounded to
      // float again.
      const double dt = static_cast<double>(run.time[i]) - run.time[i - 1];
      // Trapezoid rule: powers 2 and 4 over a dt of 0.5 add 1.5.
      drive += 0.5L * (lastDrivePower + drivePower) * dt;
      friction += 0.5L * (lastFrictionPower + frictionPower) * dt;
    }
    lastDrivePower = drivePower;
    lastFrictionPower = frictionPower;
    e.driveWork[i] = static_cast<double>(drive);
    e.frictionWork[i] = static_cast<double>(friction);
    // Uses the extended sums rather than the rounded series stored above; it is 0 at the first
    // sample.
    e.balance[i] = static_cast<double>(e.total[i] - e.total[0] - drive - friction);
  }
  return e;
}

}  // namespace pendula::lab

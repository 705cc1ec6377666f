// The drive-period (stroboscopic) map of the pendula's equations: the state at drive phase
// phi carried over p whole drive periods, with the map's Jacobian (the monodromy matrix)
// from the variational equations integrated alongside. Periodic orbits are its fixed
// points; its eigenvalues at one are the orbit's Floquet multipliers.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "lab/step/ode/ode_model.h"

namespace pendula::lab {

// Right angle, right velocity, left angle, left velocity; angles whole (turns included).
using MapState = std::array<double, 4>;
using MapMatrix = std::array<std::array<double, 4>, 4>;  // [row][column]

// The equations themselves rather than the RK4 step at h: a Runge-Kutta-Fehlberg 7(8)
// integration under an absolute and relative error of 1e-13 a step, so that the map and
// its Jacobian are the flow's to about 1e-11.
inline constexpr double kMapTolerance = 1e-13;

// The values an orbit can be followed in.
enum class OrbitParameter { DriveAmplitude, DriveFrequency, RightFriction, LeftFriction, Coupling };

// The option name of a parameter ("drive-amplitude", ...), and back.
const char* orbitParameterName(OrbitParameter parameter);
std::optional<OrbitParameter> orbitParameterNamed(const std::string& name);
double& valueOf(OdeParams& params, OrbitParameter parameter);

struct DrivePeriodMap {
  OdeParams params;  // the frictions, drive and coupling (the step size is not used)
  double phase = 0;  // the drive's phase at which the map looks, in radians
  int periods = 1;   // p: the map goes over p drive periods

  // The time the map spans, p 2 pi / W; needs a drive frequency above 0.
  double span() const;

  // The image of `x`, nothing when a quantity leaves the double range on the way.
  std::optional<MapState> operator()(const MapState& x) const;

  // The state `duration` after `x` at the map's phase, a part of the span or more: the
  // flow between section points.
  std::optional<MapState> flow(const MapState& x, double duration) const;

  // The image of `x` and the map's Jacobian there.
  std::optional<MapState> withJacobian(const MapState& x, MapMatrix& jacobian) const;

  // The same and the image's derivative by `parameter` (the span moves with the drive's
  // frequency, and the derivative includes that).
  std::optional<MapState> withDerivatives(const MapState& x, MapMatrix& jacobian,
                                          OrbitParameter parameter, MapState& derivative) const;
};

}  // namespace pendula::lab

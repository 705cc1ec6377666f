/*
 * Prints a found orbit as text, with two checks a reader can make by eye: the residuals should
 * shrink from one Newton step to the next, and the product of the multipliers should match the
 * contraction that friction causes. It expects the orbit of a successful search, with residuals
 * filled and multipliers sorted by modulus, and the same search settings, since the phase,
 * frictions and drive frequency come from there.
 */
#include "lab/orbits/orbit_report.h"

#include <cmath>
#include <string>

#include "lab/base/shortest_text.h"

namespace pendula::lab {

namespace {

std::string digits(double value) { return roundedText(value, 9); }

// The sign is written apart from the imaginary part's size, so 0.5 and -0.25 read "0.5 - 0.25i".
std::string complexText(const std::complex<double>& value) {
  if (value.imag() == 0) return digits(value.real());
  return digits(value.real()) + (value.imag() < 0 ? " - " : " + ") +
         digits(std::abs(value.imag())) + "i";
}

}  // namespace

void writeOrbitReport(const OrbitSearch& search, const PeriodicOrbit& orbit, std::ostream& out) {
  out << "periodic orbit of period " << orbit.period << " (drive periods) at drive phase "
      << shortestText(search.phase) << "\n";
  out << "  right angle     " << shortestText(orbit.state[0]) << "\n"
      << "  right velocity  " << shortestText(orbit.state[1]) << "\n"
      << "  left angle      " << shortestText(orbit.state[2]) << "\n"
      << "  left velocity   " << shortestText(orbit.state[3]) << "\n";
  out << "  turns a period  " << orbit.turns << "\n";
  // The first residual is measured before any step, so five residuals mean four steps; an empty
  // list would wrap round here.
  const std::size_t steps = orbit.residuals.size() - 1;
  out << "Newton's method: " << steps << (steps == 1 ? " step" : " steps") << ", the map's moves";
  for (const double residual : orbit.residuals) out << " " << digits(residual);
  out << "\n";
  out << "Floquet multipliers (modulus):\n";
  // Complex multipliers of a real matrix come in conjugate pairs, so the product is real up to
  // rounding and its real part suffices. With frictions summing to 0.1, period 2 and drive
  // frequency 1, it should be near exp(-1.257) = 0.285.
  std::complex<double> product = 1;
  for (const std::complex<double>& m : orbit.multipliers) {
    out << "  " << complexText(m) << "  (" << digits(std::abs(m)) << ")\n";
    product *= m;
  }
  const double frictions = search.params.rightFriction + search.params.leftFriction;
  out << "  product " << digits(product.real()) << "; the frictions contract volume by exp(-"
      << shortestText(frictions) << " p T) = "
      << digits(std::exp(-frictions * orbit.period * kTwoPi / search.params.driveFrequency))
      << "\n";
  // The first multiplier has the largest modulus and so decides alone; "on" is left for a modulus
  // of exactly 1.
  const double largest = std::abs(orbit.multipliers[0]);
  out << (orbit.stable() ? "stable" : "unstable") << ": the largest modulus is " << digits(largest)
      << (orbit.stable() ? ", inside"
          : largest > 1  ? ", outside"
                         : ", on")
      << " the unit circle\n";
}

}  // namespace pendula::lab

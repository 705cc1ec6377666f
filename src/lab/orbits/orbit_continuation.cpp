// Pseudo-arclength continuation (Keller): a predictor along the branch's tangent, a Newton
// corrector on the map's fixed-point equations plus the arclength condition, the step
// adapted to the corrector's work; test functions of the monodromy matrix signal the
// bifurcations, which bisection on the arclength then locates.
#include "lab/orbits/orbit_continuation.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include "lab/base/shortest_text.h"

namespace pendula::lab {

namespace {

using Vector5 = Eigen::Matrix<double, 5, 1>;
using Matrix45 = Eigen::Matrix<double, 4, 5>;
using Matrix5 = Eigen::Matrix<double, 5, 5>;

// The fixed-point equations G(y) = P(x; lambda) - x - turns = 0 at y = (x, lambda).
struct Evaluation {
  Eigen::Vector4d gap;
  Matrix45 derivative;  // by x (the monodromy less the identity) and by lambda
  Eigen::Matrix4d monodromy;
};

constexpr double kGapTolerance = 1e-10;
// How close the map of half a doubled branch's period must bring its orbit back for it to
// be the orbit of half the period: far below the doubled orbit's own spread just past its
// doubling (there it grows as the square root of the distance), far above the rounding.
constexpr double kHalfPeriodGap = 1e-7;
// How far from its critical value a located bifurcation's multiplier may lie.
constexpr double kCriticalMiss = 1e-3;
constexpr int kCorrectorSteps = 12;

bool withinRange(OrbitParameter parameter, double value) {
  switch (parameter) {
    case OrbitParameter::DriveAmplitude:
      return value >= 0;
    case OrbitParameter::DriveFrequency:
      return value > 0;
    case OrbitParameter::RightFriction:
    case OrbitParameter::LeftFriction:
      return value >= 0 && value <= 1;
    case OrbitParameter::Coupling:
      return value >= 0 && value <= 5;
  }
  return false;
}

class Branch {
 public:
  Branch(const ContinuationSettings& settings, int period) : s_(settings), period_(period) {}

  int period() const { return period_; }

  std::optional<Evaluation> evaluate(const Vector5& y) const {
    if (!std::isfinite(y[4]) || !withinRange(s_.parameter, y[4])) return std::nullopt;
    OdeParams params = s_.search.params;
    valueOf(params, s_.parameter) = y[4];
    const DrivePeriodMap map{params, s_.search.phase, period_};
    const MapState x{y[0], y[1], y[2], y[3]};
    MapMatrix jacobian;
    MapState derivative;
    const std::optional<MapState> image =
        map.withDerivatives(x, jacobian, s_.parameter, derivative);
    if (!image) return std::nullopt;
    const double turns = std::nearbyint(((*image)[0] - x[0]) / kTwoPi);
    Evaluation e;
    e.gap << (*image)[0] - x[0] - kTwoPi * turns, (*image)[1] - x[1],
        (*image)[2] - x[2] - kTwoPi * turns, (*image)[3] - x[3];
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) {
        e.monodromy(row, column) = jacobian[row][column];
        e.derivative(row, column) = jacobian[row][column] - (row == column ? 1.0 : 0.0);
      }
      e.derivative(row, 4) = derivative[row];
    }
    return e;
  }

  // The point at arclength `ds` from y0 along t0, corrected onto the branch; the number of
  // corrector steps it took goes to `steps`.
  std::optional<Vector5> correct(const Vector5& y0, const Vector5& t0, double ds, Evaluation& at,
                                 int& steps) const {
    Vector5 y = y0 + ds * t0;
    for (steps = 0; steps < kCorrectorSteps; ++steps) {
      const std::optional<Evaluation> e = evaluate(y);
      if (!e) return std::nullopt;
      Vector5 residual;
      residual << e->gap, t0.dot(y - y0) - ds;
      if (e->gap.cwiseAbs().maxCoeff() <= kGapTolerance && std::abs(residual[4]) <= 1e-12) {
        at = *e;
        return y;
      }
      Matrix5 system;
      system << e->derivative, t0.transpose();
      const Eigen::FullPivLU<Matrix5> lu(system);
      if (!lu.isInvertible()) return std::nullopt;
      y -= lu.solve(residual);
    }
    return std::nullopt;
  }

  // Whether the orbit at y closes already after half its period (for an even period).
  bool closesEarlier(const Vector5& y) const {
    if (period_ % 2 != 0) return false;
    OdeParams params = s_.search.params;
    valueOf(params, s_.parameter) = y[4];
    const DrivePeriodMap half{params, s_.search.phase, period_ / 2};
    const MapState x{y[0], y[1], y[2], y[3]};
    const std::optional<MapState> image = half(x);
    if (!image) return false;
    const double turns = std::nearbyint(((*image)[0] - x[0]) / kTwoPi);
    const double gap =
        std::max({std::abs((*image)[0] - x[0] - kTwoPi * turns), std::abs((*image)[1] - x[1]),
                  std::abs((*image)[2] - x[2] - kTwoPi * turns), std::abs((*image)[3] - x[3])});
    return gap < kHalfPeriodGap;
  }

  // The unit tangent of the branch at a point, pointing on from `previous`.
  static Vector5 tangent(const Evaluation& e, const Vector5& previous) {
    Matrix5 system;
    system << e.derivative, previous.transpose();
    Vector5 unit = Vector5::Zero();
    unit[4] = 1;
    Vector5 t = system.fullPivLu().solve(unit);
    t.normalize();
    if (t.dot(previous) < 0) t = -t;
    return t;
  }

 private:
  const ContinuationSettings& s_;
  int period_;
};

// The test functions, each zero where its bifurcation is: det(M - I) for a multiplier of
// +1, det(M + I) for -1, and the product of |mu|^2 - 1 over the complex pairs (none when
// there is no complex pair) for a torus.
double foldTest(const Evaluation& e) { return e.derivative.leftCols<4>().determinant(); }
double doublingTest(const Evaluation& e) {
  return (e.monodromy + Eigen::Matrix4d::Identity()).determinant();
}
MapMatrix matrixOf(const Eigen::Matrix4d& m) {
  MapMatrix matrix;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) matrix[r][c] = m(r, c);
  }
  return matrix;
}

std::optional<double> torusTest(const Evaluation& e) {
  std::optional<double> product;
  for (const std::complex<double>& mu : floquetMultipliers(matrixOf(e.monodromy))) {
    if (mu.imag() > 0) product = product.value_or(1.0) * (std::norm(mu) - 1);
  }
  return product;
}

BranchPoint pointOf(int branch, int period, const Vector5& y, const Evaluation& e,
                    Bifurcation kind) {
  BranchPoint point;
  point.branch = branch;
  point.period = period;
  point.parameter = y[4];
  const double turns = std::nearbyint(y[0] / kTwoPi);
  point.state = {y[0] - kTwoPi * turns, y[1], y[2] - kTwoPi * turns, y[3]};
  point.multipliers = floquetMultipliers(matrixOf(e.monodromy));
  point.bifurcation = kind;
  return point;
}

struct Located {
  Vector5 y;
  Evaluation e;
};

// Bisection on the arclength between y0 (s = 0) and the next point (s = ds) for the zero
// of `test`, until the parameter is bracketed within `tolerance` and the arclength
// within a millionth of ds.
template <class Test>
std::optional<Located> locate(const Branch& branch, const Vector5& y0, const Vector5& t0, double ds,
                              double tolerance, double startValue, Test test) {
  double low = 0, high = ds, lowValue = startValue;
  std::optional<Located> best;
  double lowParameter = y0[4], highParameter = y0[4] + ds * t0[4];
  // Near a fold the parameter changes with the square of the arclength, so the bracket
  // of the arclength must shrink as well.
  for (int i = 0; i < 200 && (std::abs(highParameter - lowParameter) > tolerance ||
                              high - low > 1e-6 * std::abs(ds));
       ++i) {
    const double middle = 0.5 * (low + high);
    if (middle == low || middle == high) break;
    Evaluation e;
    int steps = 0;
    const std::optional<Vector5> y = branch.correct(y0, t0, middle, e, steps);
    if (!y) return best;
    const std::optional<double> value = test(e);
    if (!value) return std::nullopt;
    best = Located{*y, e};
    if ((*value < 0) == (lowValue < 0)) {
      low = middle;
      lowValue = *value;
      lowParameter = (*y)[4];
    } else {
      high = middle;
      highParameter = (*y)[4];
    }
  }
  return best;
}

bool signChanged(double a, double b) { return (a < 0) != (b < 0); }

// A start on the doubled branch just past a period doubling: the period-doubled orbit
// grows from the doubling point along the eigenvector of the multiplier -1.
std::optional<Vector5> doubledStart(const ContinuationSettings& settings, int period,
                                    const Located& at, double direction) {
  const Eigen::EigenSolver<Eigen::Matrix4d> solver(at.e.monodromy);
  int index = 0;
  for (int i = 1; i < 4; ++i) {
    if (std::abs(solver.eigenvalues()[i] + 1.0) < std::abs(solver.eigenvalues()[index] + 1.0)) {
      index = i;
    }
  }
  const Eigen::Vector4d v = solver.eigenvectors().col(index).real().normalized();
  const double span = std::abs(settings.to - settings.from);
  for (const double side : {direction, -direction}) {
    const double parameter = at.y[4] + side * 1e-3 * span;
    if (!withinRange(settings.parameter, parameter)) continue;
    for (const double size : {1e-3, 3e-3, 1e-2, 3e-2, 1e-1, 3e-1}) {
      for (const double sign : {1.0, -1.0}) {
        OrbitSearch search = settings.search;
        valueOf(search.params, settings.parameter) = parameter;
        const MapState guess{at.y[0] + sign * size * v[0], at.y[1] + sign * size * v[1],
                             at.y[2] + sign * size * v[2], at.y[3] + sign * size * v[3]};
        const OrbitOutcome found = newtonOrbit(search, 2 * period, guess);
        if (!found.found) continue;
        // Not the undoubled orbit itself: after one half of the period it is elsewhere.
        const DrivePeriodMap half{search.params, search.phase, period};
        const std::optional<MapState> image = half(found.orbit.state);
        if (!image) continue;
        const double moved = std::max(std::abs((*image)[1] - found.orbit.state[1]),
                                      std::abs((*image)[3] - found.orbit.state[3]));
        if (moved < 1e-6) continue;
        Vector5 y;
        y << found.orbit.state[0], found.orbit.state[1], found.orbit.state[2], found.orbit.state[3],
            parameter;
        return y;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

const char* bifurcationName(Bifurcation kind) {
  switch (kind) {
    case Bifurcation::None:
      return "none";
    case Bifurcation::Fold:
      return "fold";
    case Bifurcation::BranchPoint:
      return "branch point";
    case Bifurcation::PeriodDoubling:
      return "period doubling";
    case Bifurcation::Torus:
      return "torus";
  }
  return "";
}

bool BranchPoint::stable() const {
  return std::all_of(multipliers.begin(), multipliers.end(),
                     [](const std::complex<double>& m) { return std::abs(m) < 1; });
}

ContinuationOutcome continueOrbit(const ContinuationSettings& settings,
                                  const std::function<void(const BranchPoint&)>& progress) {
  ContinuationOutcome outcome;
  OrbitSearch search = settings.search;
  valueOf(search.params, settings.parameter) = settings.from;
  const OrbitOutcome start = findPeriodicOrbit(search, settings.start);
  if (!start.found) {
    outcome.failure = "no periodic orbit at the start: " + start.failure;
    return outcome;
  }
  const double direction = settings.to >= settings.from ? 1.0 : -1.0;
  const double low = std::min(settings.from, settings.to);
  const double high = std::max(settings.from, settings.to);

  struct Pending {
    int branch, period;
    Vector5 y;
  };
  std::vector<Pending> pending;
  Vector5 first;
  first << start.orbit.state[0], start.orbit.state[1], start.orbit.state[2], start.orbit.state[3],
      settings.from;
  pending.push_back({0, start.orbit.period, first});
  int points = 0, branches = 0;

  // A point with the rest of its cycle, the one-period map of its parameter applied.
  auto emit = [&](BranchPoint point) {
    OdeParams params = settings.search.params;
    valueOf(params, settings.parameter) = point.parameter;
    const DrivePeriodMap one{params, settings.search.phase, 1};
    MapState x = point.state;
    for (int i = 1; i < point.period; ++i) {
      const std::optional<MapState> next = one(x);
      if (!next) break;
      const double turns = std::nearbyint((*next)[0] / kTwoPi);
      x = {(*next)[0] - kTwoPi * turns, (*next)[1], (*next)[2] - kTwoPi * turns, (*next)[3]};
      point.cycle.push_back(x);
    }
    outcome.points.push_back(point);
    if (progress) progress(outcome.points.back());
  };

  while (!pending.empty() && points < settings.maxPoints) {
    const Pending job = pending.front();
    pending.erase(pending.begin());
    const Branch branch(settings, job.period);
    std::optional<Evaluation> e0 = branch.evaluate(job.y);
    if (!e0) {
      outcome.stopped = "the branch's first point left the double range";
      continue;
    }
    Vector5 y0 = job.y;
    // The first tangent moves the parameter towards `to`.
    Vector5 t0;
    {
      const Eigen::Vector4d v =
          e0->derivative.leftCols<4>().fullPivLu().solve(-e0->derivative.col(4));
      t0 << v, 1;
      t0 = direction * t0.normalized();
    }
    emit(pointOf(job.branch, job.period, y0, *e0, Bifurcation::None));
    ++points;
    double ds = settings.step;
    const double smallest = settings.step / 1000, largest = settings.step * 10;
    while (points < settings.maxPoints) {
      Evaluation e1;
      int steps = 0;
      const std::optional<Vector5> y1 = branch.correct(y0, t0, ds, e1, steps);
      if (!y1) {
        ds /= 2;
        if (ds < smallest) {
          std::ostringstream why;
          why << "the branch of period " << job.period << " could not be followed past "
              << orbitParameterName(settings.parameter) << " " << shortestText(y0[4]);
          outcome.stopped = why.str();
          break;
        }
        continue;
      }
      const Vector5 t1 = Branch::tangent(e1, t0);
      std::vector<std::pair<double, BranchPoint>> found;  // by arclength
      // A located point counts only where a multiplier really stands on the unit circle
      // as its kind says: a test function also changes sign where the corrector jumped
      // between branches, and there none does.
      auto record = [&](const std::optional<Located>& at, Bifurcation kind) {
        if (!at) return;
        const BranchPoint point = pointOf(job.branch, job.period, at->y, at->e, kind);
        double miss = INFINITY;
        for (const std::complex<double>& m : point.multipliers) {
          const double off = kind == Bifurcation::PeriodDoubling ? std::abs(m + 1.0)
                             : kind == Bifurcation::Torus        ? std::abs(std::abs(m) - 1)
                                                                 : std::abs(m - 1.0);
          miss = std::min(miss, off);
        }
        if (miss > kCriticalMiss) return;
        found.emplace_back(t0.dot(at->y - y0), point);
      };
      // Where the branch turns back (the tangent's parameter part changes sign) it has a
      // fold: a multiplier of +1 there, which det(M - I) may only touch (as where a
      // pitchfork's two halves meet). A multiplier through +1 where the branch goes on is
      // a branch point.
      const double fold0 = foldTest(*e0), fold1 = foldTest(e1);
      if (t0[4] * t1[4] < 0) {
        record(locate(branch, y0, t0, ds, settings.locateTolerance, t0[4],
                      [&](const Evaluation& e) {
                        return std::optional<double>(Branch::tangent(e, t0)[4]);
                      }),
               Bifurcation::Fold);
      } else if (signChanged(fold0, fold1)) {
        record(locate(branch, y0, t0, ds, settings.locateTolerance, fold0,
                      [](const Evaluation& e) { return std::optional<double>(foldTest(e)); }),
               Bifurcation::BranchPoint);
      }
      const double doubling0 = doublingTest(*e0), doubling1 = doublingTest(e1);
      std::optional<Located> doubling;
      if (signChanged(doubling0, doubling1)) {
        doubling =
            locate(branch, y0, t0, ds, settings.locateTolerance, doubling0,
                   [](const Evaluation& e) { return std::optional<double>(doublingTest(e)); });
        record(doubling, Bifurcation::PeriodDoubling);
      }
      const std::optional<double> torus0 = torusTest(*e0), torus1 = torusTest(e1);
      if (torus0 && torus1 && signChanged(*torus0, *torus1)) {
        record(locate(branch, y0, t0, ds, settings.locateTolerance, *torus0, torusTest),
               Bifurcation::Torus);
      }
      std::sort(found.begin(), found.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [s, point] : found) {
        if (point.parameter >= low && point.parameter <= high) emit(point);
      }
      if (doubling && settings.switchAtDoubling && 2 * job.period <= kMaxOrbitPeriod &&
          doubling->y[4] >= low && doubling->y[4] <= high) {
        if (const std::optional<Vector5> y =
                doubledStart(settings, job.period, *doubling, t0[4] >= 0 ? 1.0 : -1.0)) {
          pending.push_back({++branches, 2 * job.period, *y});
        }
      }
      y0 = *y1;
      t0 = t1;
      *e0 = e1;
      if (y0[4] < low || y0[4] > high) break;  // past an end of the range
      if (branch.closesEarlier(y0)) {
        // A fixed point of the map of p periods that closes after p / 2 is the orbit the
        // doubled branch grew from: the branch has run back into it.
        std::ostringstream why;
        why << "the branch of period " << job.period << " ran into the orbit of period "
            << job.period / 2 << " at " << orbitParameterName(settings.parameter) << " "
            << shortestText(y0[4]);
        outcome.stopped = why.str();
        break;
      }
      emit(pointOf(job.branch, job.period, y0, *e0, Bifurcation::None));
      ++points;
      if (steps <= 3) ds = std::min(ds * 1.5, largest);
      if (steps >= 7) ds = std::max(ds * 0.5, smallest);
    }
  }
  return outcome;
}

}  // namespace pendula::lab

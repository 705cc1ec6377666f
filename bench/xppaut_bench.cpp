// The peer: XPPAUT integrating the same equations with RK4 at the same step, one
// trajectory on one core, against a sweep's trajectory-steps per second on one core, in
// the program model and in the ode model.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "fastest_round.h"
#include "lab/step/ode/ode_kernel.h"
#include "lab/step/ode/ode_model.h"
#include "lab/sweep/run/ode_sweep_points.h"
#include "lab/sweep/run/sweep_step.h"
#include "timed_sweeps.h"

namespace pendula::bench {
namespace {

constexpr double kStepSize = 0.02;  // the ode file's dt, the start-up step size
constexpr std::int64_t kPeerSteps = 2'000'000;
constexpr std::int64_t kCheckSteps = 5;
// The columns of output.dat: time, right angle and velocity, left angle and velocity.
constexpr std::size_t kStateColumns = 5;
// XPPAUT keeps its rows as floats and prints them to eight digits: a value read back
// lies within this of the double it computed, relatively (half a float's unit, 6e-8,
// and half a unit of the eighth digit, 5e-8).
constexpr double kRowPrecision = 1.2e-7;
// How far the ode model's state may lie from XPPAUT's after each of the first steps: two
// double RK4 steps of the same equations differ by a few roundings, some 1e-16.
constexpr double kOdeAgreement = 1e-12;

// The ode file with `total` and `nout` set by a line before its "done", and `more`
// lines after that one.
bool writeOdeFile(const std::string& ode, const std::filesystem::path& file, std::int64_t steps,
                  std::int64_t every, const std::string& more) {
  const std::size_t done = ode.rfind("\ndone");
  if (done == std::string::npos) return false;
  char line[96];
  std::snprintf(line, sizeof line, "\n@ total=%.17g, nout=%lld", steps * kStepSize,
                static_cast<long long>(every));
  std::ofstream out(file, std::ios::binary);
  out << ode.substr(0, done) << line << more << ode.substr(done);
  return static_cast<bool>(out);
}

// The rows of output.dat of `columns` numbers each: the state's, then any auxiliary ones.
std::vector<std::vector<double>> readOutput(const std::filesystem::path& file,
                                            std::size_t columns) {
  std::vector<std::vector<double>> rows;
  std::istringstream lines(readWholeFile(file).value_or(""));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream numbers(line);
    std::vector<double> row;
    double value = 0;
    while (numbers >> value) row.push_back(value);
    if (row.size() == columns) rows.push_back(row);
  }
  return rows;
}

// XPPAUT on the peer's ode file, in a private directory (xppaut -silent writes
// output.dat where it runs).
class Peer {
 public:
  Peer(std::string xppaut, std::string ode) : xppaut_(std::move(xppaut)), ode_(std::move(ode)) {}

  // Runs `steps` steps with a row every `every` and the lines `more` added to the ode
  // file; an exit status of -1 when the file cannot be written. The rows of an earlier
  // run go first, so that a run that writes none shows none.
  ChildRun run(std::int64_t steps, std::int64_t every, const std::string& more = "") const {
    const std::filesystem::path file = directory_.path() / "run.ode";
    std::error_code ignored;
    std::filesystem::remove(directory_.path() / "output.dat", ignored);
    if (!writeOdeFile(ode_, file, steps, every, more)) return ChildRun{};
    return runChild({xppaut_, file.string(), "-silent", "-quiet", "1"}, directory_.path(),
                    directory_.path() / "log.txt");
  }

  // The rows of the last run.
  std::vector<std::vector<double>> rows(std::size_t columns = kStateColumns) const {
    return readOutput(directory_.path() / "output.dat", columns);
  }

 private:
  std::string xppaut_;
  std::string ode_;
  PrivateDirectory directory_;
};

// XPPAUT and the ode file, or nothing with the benchmark skipped.
std::optional<std::pair<std::string, std::string>> findPeer(benchmark::State& st) {
  const std::optional<std::string> xppaut = findOnPath("xppaut");
  if (!xppaut) {
    st.SkipWithError("skipped: xppaut is not installed (Debian package xppaut)");
    return std::nullopt;
  }
  const std::optional<std::string> ode = readWholeFile(PENDULA_PEER_ODE);
  if (!ode || ode->find("\ndone") == std::string::npos) {
    st.SkipWithError("FAILED: cannot prepare the ode files from " PENDULA_PEER_ODE);
    return std::nullopt;
  }
  return std::pair(*xppaut, *ode);
}

// Whether XPPAUT's first steps are the program model's: each value within 1e-5 of the
// float steps of the start-up values, which differ from double steps only by rounding.
bool programFirstSteps(const Peer& peer) {
  if (peer.run(kCheckSteps, 1).exitStatus != 0) return false;
  const std::vector<std::vector<double>> rows = peer.rows();
  if (rows.size() != kCheckSteps + 1) return false;
  lab::RunStart run = lab::startRun(lab::SweepInputs{});
  for (const std::vector<double>& row : rows) {
    const SimState& s = run.state;
    const double model[5] = {s.time, s.rightAngle, s.rightVelocity, s.leftAngle, s.leftVelocity};
    for (int c = 0; c < 5; ++c) {
      if (!(std::fabs(row[c] - model[c]) <= 1e-5 * (1 + std::fabs(model[c])))) return false;
    }
    lab::sweepStep(run.params, run.state);
  }
  return true;
}

// Whether XPPAUT's first steps are the ode model's. Its rows hold floats, so for each
// step k XPPAUT runs k steps and computes, in double beside its state, that state less
// the ode model's after step k (auxiliary columns), each within kOdeAgreement; its time
// and state are the model's to the rows' precision. `largest` receives the largest of
// these differences.
bool odeFirstSteps(const Peer& peer, double& largest) {
  largest = 0;
  lab::OdeRunStart run = lab::startOdeRun(lab::startUpInputs(lab::LabModel::Ode));
  for (std::int64_t k = 1; k <= kCheckSteps; ++k) {
    if (lab::odeStep(run.params, run.state) != lab::OdeQuantity::None) return false;
    const lab::OdeState& s = run.state;
    const double model[5] = {lab::odeTime(run.params, s.step), s.right.value(), s.rightVelocity,
                             s.left.value(), s.leftVelocity};
    char more[256];
    std::snprintf(
        more, sizeof more,
        "\naux dxr=xr-(%.17g)\naux dvr=vr-(%.17g)\naux dxl=xl-(%.17g)\naux dvl=vl-(%.17g)",
        model[1], model[2], model[3], model[4]);
    if (peer.run(k, k, more).exitStatus != 0) return false;
    const std::vector<std::vector<double>> rows = peer.rows(kStateColumns + 4);
    if (rows.size() != 2) return false;
    const std::vector<double>& row = rows.back();
    for (std::size_t c = 0; c < kStateColumns; ++c) {
      if (!(std::fabs(row[c] - model[c]) <= kRowPrecision * std::fabs(model[c]))) return false;
    }
    for (std::size_t c = kStateColumns; c < row.size(); ++c) {
      if (!(std::fabs(row[c]) <= kOdeAgreement)) return false;
      largest = std::max(largest, std::fabs(row[c]));
    }
  }
  return true;
}

// Each of a few rounds times XPPAUT's kPeerSteps and then `sweeps` runs of `sweep` (one
// untimed run first binds the libraries' functions and fills the caches); each side
// counts its fastest round. The figure is the sweep's trajectory-steps per second over
// XPPAUT's steps per second.
void timeAgainstPeer(benchmark::State& st, const Peer& peer, const lab::SweepSettings& sweep,
                     int sweeps) {
  timeSweep(sweep);
  double peerSeconds = 0;
  double sweepSeconds = 0;
  bool failed = false;
  for (auto _ : st) {
    const ChildRun round = peer.run(kPeerSteps, kPeerSteps);
    const std::vector<std::vector<double>> rows = peer.rows();
    if (round.exitStatus != 0 || rows.size() != 2 ||
        std::fabs(rows.back()[0] - kPeerSteps * kStepSize) > 1e-6 * kPeerSteps * kStepSize) {
      st.SkipWithError("FAILED: xppaut did not run all its steps");
      failed = true;
      break;
    }
    double seconds = 0;
    for (int i = 0; i < sweeps; ++i) seconds += timeSweep(sweep);
    keepFastest(peerSeconds, round.seconds);
    keepFastest(sweepSeconds, seconds);
    st.SetIterationTime(round.seconds);
  }
  if (failed || peerSeconds <= 0) return;
  const double peerRate = kPeerSteps / peerSeconds;
  const double sweepRate =
      static_cast<double>(sweep.grid.points() * sweep.store) * sweeps / sweepSeconds;
  st.counters["xppaut_steps_per_s"] = peerRate;
  st.counters["sweep_steps_per_s"] = sweepRate;
  st.counters["figure"] = sweepRate / peerRate;
}

// The sweep of the one-core benchmark: 64 points of 4000 steps.
constexpr std::int64_t kPoints = 64;
constexpr std::int64_t kSteps = 4000;

void BM_SweepAgainstXppaut(benchmark::State& st) {
  const auto found = findPeer(st);
  if (!found) return;
  const Peer peer(found->first, found->second);
  if (!programFirstSteps(peer)) {
    st.SkipWithError("FAILED: xppaut's first steps are not those of the model");
    return;
  }
  // 16 sweeps, some 0.2 s of a core against XPPAUT's second or so.
  timeAgainstPeer(st, peer, rangeSweep(kPoints, kSteps, 1), 16);
}
BENCHMARK(BM_SweepAgainstXppaut)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The same sweep in the ode model, from its start-up values (goal: at least 25 times
// XPPAUT's steps per second).
constexpr double kOdeGoal = 25;

void BM_OdeSweepAgainstXppaut(benchmark::State& st) {
  const auto found = findPeer(st);
  if (!found) return;
  const Peer peer(found->first, found->second);
  double difference = 0;
  if (!odeFirstSteps(peer, difference)) {
    st.SkipWithError("FAILED: xppaut's first steps are not those of the ode model");
    return;
  }
  st.counters["check_difference"] = difference;
  // Its batches are faster: 64 sweeps, some 0.3 s of a core.
  timeAgainstPeer(st, peer, rangeSweep(kPoints, kSteps, 1, lab::LabModel::Ode), 64);
  const auto figure = st.counters.find("figure");
  if (figure == st.counters.end()) return;
  st.SetLabel("kernel " + std::string(lab::odeKernelName(lab::odeProcessKernel())) +
              (figure->second.value >= kOdeGoal ? ", goal >= 25: met" : ", goal >= 25: NOT met"));
}
// Five rounds: the ode sweep's rounds are short, so that a moment of load on a shared
// machine weighs on a round of it more than on XPPAUT's.
BENCHMARK(BM_OdeSweepAgainstXppaut)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pendula::bench

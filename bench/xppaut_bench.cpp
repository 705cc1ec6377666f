// The peer: XPPAUT integrating the same equations with RK4 at the same step, one
// trajectory on one core, against a sweep's trajectory-steps per second on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "fastest_round.h"
#include "lab/sweep/run/sweep_step.h"
#include "timed_sweeps.h"

namespace pendula::bench {
namespace {

constexpr double kStepSize = 0.02;  // the ode file's dt, the start-up step size
constexpr std::int64_t kPeerSteps = 2'000'000;
constexpr std::int64_t kCheckSteps = 5;

// The ode file with `total` and `nout` set by a line before its "done".
bool writeOdeFile(const std::string& ode, const std::filesystem::path& file, std::int64_t steps,
                  std::int64_t every) {
  const std::size_t done = ode.rfind("\ndone");
  if (done == std::string::npos) return false;
  char line[96];
  std::snprintf(line, sizeof line, "\n@ total=%.17g, nout=%lld", steps * kStepSize,
                static_cast<long long>(every));
  std::ofstream out(file, std::ios::binary);
  out << ode.substr(0, done) << line << ode.substr(done);
  return static_cast<bool>(out);
}

// The rows of output.dat: time, right angle and velocity, left angle and velocity.
std::vector<std::vector<double>> readOutput(const std::filesystem::path& file) {
  std::vector<std::vector<double>> rows;
  std::istringstream lines(readWholeFile(file).value_or(""));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream numbers(line);
    std::vector<double> row;
    double value = 0;
    while (numbers >> value) row.push_back(value);
    if (row.size() == 5) rows.push_back(row);
  }
  return rows;
}

// Whether XPPAUT's first steps are the model's: each value within 1e-5 of the float
// steps of the start-up values, which differ from double steps only by rounding.
bool sameFirstSteps(const std::vector<std::vector<double>>& rows) {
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

void BM_SweepAgainstXppaut(benchmark::State& st) {
  const std::optional<std::string> xppaut = findOnPath("xppaut");
  if (!xppaut) {
    st.SkipWithError("skipped: xppaut is not installed (Debian package xppaut)");
    return;
  }
  const std::optional<std::string> ode = readWholeFile(PENDULA_PEER_ODE);
  PrivateDirectory directory;  // xppaut -silent writes output.dat where it runs
  const std::filesystem::path check = directory.path() / "check.ode";
  const std::filesystem::path timed = directory.path() / "timed.ode";
  const std::filesystem::path output = directory.path() / "output.dat";
  const std::filesystem::path log = directory.path() / "log.txt";
  if (!ode || !writeOdeFile(*ode, check, kCheckSteps, 1) ||
      !writeOdeFile(*ode, timed, kPeerSteps, kPeerSteps)) {
    st.SkipWithError("FAILED: cannot prepare the ode files from " PENDULA_PEER_ODE);
    return;
  }
  const std::vector<std::string> quiet = {"-silent", "-quiet", "1"};
  std::vector<std::string> checkCommand = {*xppaut, check.string()};
  checkCommand.insert(checkCommand.end(), quiet.begin(), quiet.end());
  if (runChild(checkCommand, directory.path(), log).exitStatus != 0 ||
      !sameFirstSteps(readOutput(output))) {
    st.SkipWithError("FAILED: xppaut's first steps are not those of the model");
    return;
  }
  std::vector<std::string> timedCommand = {*xppaut, timed.string()};
  timedCommand.insert(timedCommand.end(), quiet.begin(), quiet.end());

  // The sweep of the one-core benchmark, repeated to about as long as XPPAUT runs, after
  // one untimed run that binds the libraries' functions and fills the caches.
  constexpr std::int64_t kPoints = 64;
  constexpr std::int64_t kSteps = 4000;
  constexpr int kSweeps = 16;
  const lab::SweepSettings sweep = rangeSweep(kPoints, kSteps, 1);
  timeSweep(sweep);

  // Each of a few rounds times XPPAUT and then the sweeps, each about a second; each
  // side counts its fastest round.
  double peerSeconds = 0;
  double sweepSeconds = 0;
  for (auto _ : st) {
    const ChildRun peer = runChild(timedCommand, directory.path(), log);
    const std::vector<std::vector<double>> rows = readOutput(output);
    if (peer.exitStatus != 0 || rows.size() != 2 ||
        std::fabs(rows.back()[0] - kPeerSteps * kStepSize) > 1e-6 * kPeerSteps * kStepSize) {
      st.SkipWithError("FAILED: xppaut did not run all its steps");
      break;
    }
    double sweeps = 0;
    for (int i = 0; i < kSweeps; ++i) sweeps += timeSweep(sweep);
    keepFastest(peerSeconds, peer.seconds);
    keepFastest(sweepSeconds, sweeps);
    st.SetIterationTime(peer.seconds);
  }
  if (peerSeconds <= 0) return;
  const double peerRate = kPeerSteps / peerSeconds;
  const double sweepRate = kPoints * kSteps * kSweeps / sweepSeconds;
  st.counters["xppaut_steps_per_s"] = peerRate;
  st.counters["sweep_steps_per_s"] = sweepRate;
  st.counters["figure"] = sweepRate / peerRate;
}
BENCHMARK(BM_SweepAgainstXppaut)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pendula::bench

// The benchmark program's entry: runs every benchmark, then prints one table of each
// measured piece next to the floor it is measured against in the same run, and one line
// per goal. A benchmark that finds a fault ends the run with exit status 1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Keeps the CPU time per iteration of every run while the console shows them.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Plain text: the output is meant to be read in logs and pasted into docs/measurements.md.
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  // The library calls this as benchmarks finish, and with repetitions it hands over the single
  // repetitions before their aggregates. Runs are only stored here, because a row may need a floor
  // that has not been measured yet; the ratios wait for Finalize.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // A run that ended in an error has no usable time or counters, so its message is kept in
      // their place for printGoals to show. Only a message starting with "FAILED" also turns the
      // exit status to 1; other errors, such as a benchmark that skips itself, leave it at 0.
      if (run.error_occurred) {
        errors_[run.run_name.function_name] = run.error_message;
        if (run.error_message.starts_with("FAILED")) failed_ = true;
        continue;
      }
      // With --benchmark_repetitions the median of the repetitions stands for the piece.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      // Means, deviations and other aggregates are dropped here, as is a run of zero iterations,
      // which measured nothing.
      if (!median && (run.run_type != Run::RT_Iteration || run.iterations == 0)) continue;
      // Once a median is stored under a name, a later single run of that name must not replace it.
      // The check stands before every store below, so times, labels and counters all follow the
      // same choice. Without a median the last run wins.
      if (!median && medians_.contains(run.run_name.str())) continue;
      if (median) medians_.insert(run.run_name.str());
      const std::string name = run.run_name.str();
      // The adjusted time is per iteration in the benchmark's own unit, and the multipliers are
      // units per second. A run of 2.5 ms becomes 2.5 * 1e9 / 1e3 = 2.5e6 ns, so pieces and floors
      // reported in different units can be divided by each other.
      nanoseconds_[name] = run.GetAdjustedCPUTime() *
                           benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                           benchmark::GetTimeUnitMultiplier(run.time_unit);
      // A label "kernel NAME, ..." names the kernel the figure was measured on.
      if (run.report_label.starts_with("kernel ")) {
        // The label is cut at its first comma: "kernel NAME, goal <= 2: met" is kept as "kernel
        // NAME". A label without a comma is kept whole.
        kernels_[run.run_name.function_name] =
            run.report_label.substr(0, run.report_label.find(','));
      }
      for (const auto& [counter, value] : run.counters) {
        // Keyed by function and then by counter, since one benchmark can serve several goals with
        // different counters. Runs of one function with different arguments share the entry, and
        // the latest value of a counter stays.
        counters_[run.run_name.function_name][counter] = value.value;
      }
      const auto cores = run.counters.find("cores");
      if (cores != run.counters.end()) cores_[run.run_name.function_name] = cores->second.value;
      const auto load = run.counters.find("load");
      if (load != run.counters.end()) loads_[run.run_name.function_name] = load->second.value;
      const auto formulas = run.counters.find("formulas");
      const auto fallbacks = run.counters.find("fallbacks");
      // Both counters must be present, as the line printed in Finalize needs the count and its
      // base.
      if (formulas != run.counters.end() && fallbacks != run.counters.end()) {
        fallbacks_[name] = {formulas->second.value, fallbacks->second.value};
      }
    }
  }

  // Runs once after the last benchmark, when every time that the filter let through is stored.
  void Finalize() override {
    ConsoleReporter::Finalize();
    struct Row {
      const char* what;
      const char* measured;
      const char* floor;
      double floorTimes;  // how many floor runs make up one measured run
      double perRun;      // the measured run divided by this is the figure of the row
    };
    // Both names must equal the full run name, so a benchmark registered with arguments or a fixed
    // iteration count would not be found under its bare function name. For the transient pass a
    // floor of 20 ns counts 32000 times, giving 640000 ns; a batch run of 81920 ns divided by 4096
    // gives 20 ns per trajectory-step.
    const Row rows[] = {
        {"one step", "BM_Step", "BM_StepFloorMinimal", 1, 1},
        {"one pass with drawing", "BM_PassWithDrawing", "BM_StepFloorMinimal", 1, 1},
        {"transient pass, 32000 steps", "BM_TransientPass32000", "BM_StepFloorMinimal", 32000, 1},
        {"guarded step, one trajectory", "BM_GuardedStep", "BM_StepFloorMinimal", 1, 1},
        {"guarded batch, scalar, per trajectory-step", "BM_GuardedBatch4096Scalar",
         "BM_StepFloorMinimal", 1, 4096},
        {"guarded batch, AVX2, per trajectory-step", "BM_GuardedBatch4096Avx2",
         "BM_StepFloorMinimal", 1, 4096},
        {"guarded batch, AVX-512, per trajectory-step", "BM_GuardedBatch4096Avx512",
         "BM_StepFloorMinimal", 1, 4096},
        {"writing 2 x 32000 samples", "BM_WriteSamples64000", "BM_WriteFloor64000", 1, 1},
        {"100000 printed forms", "BM_PrintedForm100k", "BM_PrintfFloor100k", 1, 1},
        {"collect, 10^6 samples to both .dat files", "BM_Collect1M", "BM_BareGuardedSteps1M", 1, 1},
        {"collect --reference-step, the same", "BM_Collect1MReference", "BM_BareSteps1M", 1, 1},
    };
    const auto step = nanoseconds_.find("BM_Step");
    std::printf("\n| what | time | floor | ratio | to one step |\n|---|---|---|---|---|\n");
    for (const Row& row : rows) {
      const auto measured = nanoseconds_.find(row.measured);
      const auto floor = nanoseconds_.find(row.floor);
      // A row needs both sides, so a filtered run prints only the rows it can fill.
      if (measured == nanoseconds_.end() || floor == nanoseconds_.end()) continue;
      const double time = measured->second / row.perRun;
      const double floorTime = floor->second * row.floorTimes;
      std::string toStep;
      // The last column makes sense only for rows counted in steps; the others leave it empty. The
      // conversion to std::string makes this compare the text and not the pointers.
      if (row.floor == std::string("BM_StepFloorMinimal") && step != nanoseconds_.end()) {
        char text[32];
        // The step is scaled by the same factor as the floor, so a pass of 32000 steps is compared
        // with 32000 times BM_Step.
        std::snprintf(text, sizeof text, "%.3f", time / (step->second * row.floorTimes));
        toStep = text;
      }
      std::printf("| %s | %s | %s | %.3f | %s |\n", row.what, format(time).c_str(),
                  format(floorTime).c_str(), time / floorTime, toStep.c_str());
    }
    std::printf("\n");
    // The pair holds formulas first and fallbacks second, the reverse of the printed order. With
    // no formulas the share prints as 0 instead of dividing by zero.
    for (const auto& [name, counts] : fallbacks_) {
      std::printf("%s: %.0f fallbacks in %.0f formulas (%.2g)\n", name.c_str(), counts.second,
                  counts.first, counts.first > 0 ? counts.second / counts.first : 0.0);
    }
    printGoals();
  }

  bool failed() const { return failed_; }

 private:
  // The figures that have a goal, each measured against a floor of the same run: a
  // counter of the benchmark at least or at most its bound.
  void printGoals() const {
    struct Goal {
      const char* benchmark;
      const char* counter;
      const char* what;
      double bound;
      bool atMost;  // the counter must not exceed the bound; else not fall below it
    };
    const Goal goals[] = {
        {"BM_SweepOneCore", "figure",
         "sweep on one core, trajectory-steps/s against the guarded batch's", 0.9, false},
        {"BM_SweepAllCores", "figure", "sweep on all cores, parallel efficiency", 0.85, false},
        {"BM_SweepAllCoresAgainstFloor", "figure",
         "sweep on all cores against the guarded batch alone on all cores", 0.85, false},
        {"BM_SweepMpi4Ranks", "figure", "sweep on 4 MPI ranks against 4 threads, speed", 0.9,
         false},
        {"BM_SweepAgainstXppaut", "figure", "sweep per core against XPPAUT's steps/s", 10, false},
        {"BM_OdeBatchAvx2AgainstFloor", "ns_per_step", "ode batch, AVX2, ns a trajectory-step", 25,
         true},
        {"BM_OdeBatchAvx2AgainstFloor", "x_floor",
         "ode batch, AVX2, against the same batch with SLEEF's ordinary sine", 1.2, true},
        {"BM_OdeBatchAvx512AgainstAvx2", "x_avx2", "ode batch, AVX-512, against AVX2", 0.65, true},
        {"BM_OdeSweepLyapunovAgainstBatch", "x_batch",
         "ode sweep measuring lyapunov against the bare ode batch step", 2, true},
        {"BM_OdeSweepAgainstXppaut", "figure", "ode sweep per core against XPPAUT's steps/s", 25,
         false},
        {"BM_ExploreFirstPass", "seconds", "explore, first pass of a 640 x 480 view, seconds", 0.3,
         true},
        {"BM_ExploreFullView", "seconds", "explore, whole 640 x 480 lyapunov view, seconds", 10,
         true},
        {"BM_ExploreAgainstSweep", "figure", "explore, a view's time against the sweep's", 1.1,
         true},
        {"BM_ExploreCancel", "slowest_ms", "explore, a new view takes the workers, ms", 50, true},
    };
    std::printf("\n");
    for (const Goal& goal : goals) {
      std::string what = goal.what;
      const auto cores = cores_.find(goal.benchmark);
      if (cores != cores_.end()) what += " on " + std::to_string(int(cores->second)) + " cores";
      const auto kernel = kernels_.find(goal.benchmark);
      if (kernel != kernels_.end()) what += " (" + kernel->second + ")";
      const auto load = loads_.find(goal.benchmark);
      if (load != loads_.end()) {
        char text[48];
        std::snprintf(text, sizeof text, " (load average %.1f before)", load->second);
        what += text;
      }
      // An error takes precedence over any figure stored for the same function, so a goal is not
      // judged on a benchmark that broke off.
      const auto error = errors_.find(goal.benchmark);
      if (error != errors_.end()) {
        std::printf("%s: %s\n", what.c_str(), error->second.c_str());
        continue;
      }
      const auto counters = counters_.find(goal.benchmark);
      // A benchmark that did not run, or did not set this counter, leaves its goal out without a
      // message.
      if (counters == counters_.end()) continue;
      const auto figure = counters->second.find(goal.counter);
      if (figure == counters->second.end()) continue;
      // The bound itself counts as met. The unrounded figure is compared, so 0.8996 against at
      // least 0.9 prints as 0.900 and still says NOT met. A missed goal does not change the exit
      // status.
      const bool met = goal.atMost ? figure->second <= goal.bound : figure->second >= goal.bound;
      std::printf("%s: %.3f (goal %s %g: %s)\n", what.c_str(), figure->second,
                  goal.atMost ? "<=" : ">=", goal.bound, met ? "met" : "NOT met");
    }
  }

  // Picks the unit by size: 640 gives "640 ns", 2500 gives "2.50 µs" and 2500000 gives "2.5 ms".
  static std::string format(double nanoseconds) {
    char text[32];
    if (nanoseconds >= 1e6) {
      std::snprintf(text, sizeof text, "%.1f ms", nanoseconds / 1e6);
    } else if (nanoseconds >= 1e3) {
      std::snprintf(text, sizeof text, "%.2f µs", nanoseconds / 1e3);
    } else {
      std::snprintf(text, sizeof text, "%.0f ns", nanoseconds);
    }
    return text;
  }

  // CPU time per iteration by full run name, including suffixes such as /iterations:5.
  std::map<std::string, double> nanoseconds_;
  std::set<std::string> medians_;
  std::map<std::string, std::pair<double, double>> fallbacks_;  // formulas, fallbacks
  // By benchmark function, without the /iterations:N or /manual_time of the run's name.
  std::map<std::string, std::map<std::string, double>> counters_;
  std::map<std::string, double> cores_;
  std::map<std::string, std::string> kernels_;
  std::map<std::string, double> loads_;
  std::map<std::string, std::string> errors_;
  bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows, so whatever is left is a mistyped or foreign
  // argument and stops the program before anything is measured.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // The flag is final only after RunSpecifiedBenchmarks has returned.
  return reporter.failed() ? 1 : 0;
}

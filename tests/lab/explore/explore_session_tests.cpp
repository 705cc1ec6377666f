// The explorer's session: a finished view holds the sweep's results to the bit for any
// number of workers, a new view stops the work for the old one, a finished view shown
// again comes back finished, and the preview shows computed cells only.
#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lab/explore/explore_session.h"
#include "lab/sweep/run/point_result_bytes.h"

namespace pendula::lab {
namespace {

std::vector<std::byte> bytesOf(std::span<const PointResult> results) {
  std::vector<std::byte> bytes;
  appendResultBytes(results, bytes);
  return bytes;
}

ExploreView smallView(const std::string& model, const std::string& measure, std::int64_t columns,
                      std::int64_t rows, const std::string& store) {
  SweepOptions options;
  options.model = model;
  options.vary = {"drive-amplitude=0.2:1.6", "drive-frequency=0.4:1.5"};
  options.values[static_cast<int>(SweepValue::RightFriction)] = "0.3";
  options.ignore = "150";
  options.store = store;
  options.measures = {measure};
  return firstView(options, columns, rows);
}

// The sweep's results for the view's grid, on `threads` threads.
std::vector<PointResult> sweptResults(const ExploreView& view, int threads) {
  SweepSettings settings = view.settings;
  settings.threads = threads;
  std::vector<PointResult> results(static_cast<std::size_t>(settings.grid.points()));
  runSweep(settings, [&](std::int64_t first, std::span<const PointResult> block) {
    std::copy(block.begin(), block.end(), results.begin() + first);
  });
  return results;
}

// Polls the session until `ready` holds: a wait for a state, however long it takes.
template <typename Ready>
ExploreProgress waitFor(const ExploreSession& session, Ready ready) {
  for (ExploreProgress p = session.progress();; p = session.progress()) {
    if (ready(p)) return p;
    std::this_thread::yield();
  }
}

struct SameBitsCase {
  const char* name;
  const char* model;
  const char* measure;
  int workers;
  int sweepThreads;
};

class ExploreSameBitsTest : public ::testing::TestWithParam<SameBitsCase> {};

TEST_P(ExploreSameBitsTest, AFinishedViewHoldsTheSweepsResults) {
  const SameBitsCase& c = GetParam();
  const ExploreView view = smallView(c.model, c.measure, 23, 17, "400");
  ExploreSession session(c.workers);
  const std::uint64_t generation = session.show(view);
  session.waitUntilFinished();
  const ExploreSnapshot snapshot = session.snapshot();
  EXPECT_EQ(snapshot.progress.generation, generation);
  ASSERT_TRUE(snapshot.progress.finished());
  EXPECT_EQ(snapshot.progress.passesDone, snapshot.progress.passes);
  EXPECT_EQ(snapshot.progress.points, 23 * 17);
  EXPECT_GT(snapshot.progress.pointsPerSecond, 0);
  EXPECT_EQ(snapshot.done, std::vector<unsigned char>(23 * 17, 1));
  EXPECT_EQ(snapshot.view.options.vary, view.options.vary);
  EXPECT_EQ(bytesOf(snapshot.results), bytesOf(sweptResults(view, c.sweepThreads)));
}

INSTANTIATE_TEST_SUITE_P(
    ModelsAndThreads, ExploreSameBitsTest,
    ::testing::Values(SameBitsCase{"ode_lyapunov_one_worker", "ode", "lyapunov", 1, 3},
                      SameBitsCase{"ode_period_many_workers", "ode", "period", 5, 1},
                      SameBitsCase{"ode_range", "ode", "range", 3, 2},
                      SameBitsCase{"program_lyapunov", "program", "lyapunov", 4, 1},
                      SameBitsCase{"program_period_one_worker", "program", "period", 1, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExploreSession, ANewViewStopsTheWorkForTheOldOne) {
  constexpr int kWorkers = 3;
  ExploreSession session(kWorkers);
  // Far too long to finish while the test runs: 160000 cells of 20000 steps.
  const ExploreView endless = smallView("ode", "lyapunov", 400, 400, "20000");
  const std::uint64_t old = session.show(endless);
  waitFor(session, [&](const ExploreProgress& p) { return p.pointsDone > 0; });
  const ExploreView next = smallView("ode", "range", 9, 7, "300");
  const std::uint64_t generation = session.show(next);
  EXPECT_GT(generation, old);
  session.waitUntilFinished();
  session.waitUntilIdle();
  const ExploreProgress p = session.progress();
  EXPECT_EQ(p.generation, generation);
  EXPECT_TRUE(p.finished());
  EXPECT_EQ(p.busyWorkers, 0);
  // The old view's work stopped at the batches that were running: one a worker at most,
  // a batch of the long runs being one kernel's width of cells.
  EXPECT_LE(p.discardedCells, kWorkers * 8);
}

TEST(ExploreSession, AFinishedViewShownAgainComesBackFinished) {
  ExploreSession session(2);
  const ExploreView first = smallView("ode", "lyapunov", 12, 10, "300");
  session.show(first);
  session.waitUntilFinished();
  const std::vector<std::byte> before = bytesOf(session.snapshot().results);
  session.show(withMeasure(first, "period"));
  session.waitUntilFinished();
  const std::uint64_t generation = session.show(first);
  // Finished at once, no wait: nothing is computed again.
  const ExploreSnapshot again = session.snapshot();
  EXPECT_EQ(again.progress.generation, generation);
  EXPECT_TRUE(again.progress.finished());
  EXPECT_EQ(bytesOf(again.results), before);
}

TEST(ExploreSession, TheHistoryKeepsTheLastSixteenFinishedViews) {
  ExploreSession session(2);
  const ExploreView first = smallView("ode", "range", 3, 3, "20");
  std::vector<ExploreView> views = {first};
  for (int i = 1; i <= 16; ++i) views.push_back(withSteps(first, i, 20));
  EXPECT_FALSE(session.remembers(first));
  for (std::size_t i = 0; i < views.size(); ++i) {
    session.show(views[i]);
    session.waitUntilFinished();
    // Up to sixteen views the first is kept; the seventeenth pushes it out.
    EXPECT_EQ(session.remembers(first), i < 16) << "after view " << i;
    EXPECT_TRUE(session.remembers(views[i]));
  }
  // Shown again, a view becomes the newest: the oldest goes instead.
  session.show(views[1]);
  session.show(withSteps(first, 99, 20));
  session.waitUntilFinished();
  EXPECT_TRUE(session.remembers(views[1]));
  EXPECT_FALSE(session.remembers(views[2]));
}

TEST(ExploreSession, ThePreviewShowsOnlyComputedCells) {
  ExploreSession session(4);
  // Three passes of long runs, so that the first look finds the later passes running.
  const ExploreView view = smallView("ode", "range", 60, 40, "20000");
  session.show(view);
  const ExploreProgress seen =
      waitFor(session, [](const ExploreProgress& p) { return p.passesDone >= 1; });
  const ExploreSnapshot preview = session.snapshot();
  ASSERT_GE(preview.progress.passesDone, 1);
  session.waitUntilFinished();
  const ExploreSnapshot done = session.snapshot();
  ASSERT_TRUE(done.progress.finished());
  ASSERT_EQ(preview.results.size(), done.results.size());
  const ProgressiveGrid grid = progressiveGridOf(view);
  ASSERT_EQ(preview.done.size(), done.results.size());
  // A computed cell shows its own result, the others the cell the finished passes give.
  for (std::size_t i = 0; i < preview.results.size(); ++i) {
    const auto from = preview.done[i]
                          ? i
                          : static_cast<std::size_t>(grid.shownCell(static_cast<std::int64_t>(i),
                                                                    preview.progress.passesDone));
    ASSERT_EQ(bytesOf(std::span(&preview.results[i], 1)),
              bytesOf(std::span(&done.results[from], 1)))
        << "cell " << i;
  }
  EXPECT_EQ(seen.passes, 3);
}

TEST(ExploreSession, AViewOfOneValueIsRefused) {
  ExploreSession session(1);
  ExploreView view = smallView("ode", "range", 3, 3, "20");
  view.settings.grid.axes.pop_back();
  EXPECT_THROW(session.show(view), std::invalid_argument);
  EXPECT_EQ(session.progress().generation, 0u);
}

TEST(ExploreSession, SavingAnUnfinishedViewIsRefused) {
  ExploreSession session(1);
  std::ostringstream errors;
  EXPECT_EQ(session.save({"map.png", "map.csv", "", ""}, errors), kSweepUsage);
  EXPECT_NE(errors.str().find("not finished"), std::string::npos) << errors.str();
}

}  // namespace
}  // namespace pendula::lab

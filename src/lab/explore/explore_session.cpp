// The explorer's workers: one queue of cells for the view shown, pass after pass, taken a
// small batch at a time; a batch finished for a view no longer shown is dropped. A
// finished view's results are kept in a short history and come back without running.
#include "lab/explore/explore_session.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "lab/base/lab_errors.h"
#include "lab/explore/explore_files.h"
#include "services/runtime/errors.h"

namespace pendula::lab {

namespace {

using Clock = std::chrono::steady_clock;

// The first pass: a preview of at most this many cells, fewer for long runs, so that it
// takes a small fraction of a second on all cores.
constexpr std::int64_t kFirstPassCells = 4800;
constexpr std::int64_t kFirstPassSteps = 4800 * 2000;
constexpr std::int64_t kFewestFirstPassCells = 300;
// A batch: a multiple of the widest kernel's lanes, of about this many trajectory-steps
// (a few milliseconds of a core), so that a new view is taken up soon.
constexpr std::int64_t kLanes = 8;
constexpr std::int64_t kBatchSteps = 40'000;
constexpr std::int64_t kMostBatchCells = 64;
// The finished views kept for going back: the last few, within some hundred megabytes.
constexpr std::size_t kHistoryViews = 16;
constexpr std::int64_t kHistoryCells = 2'500'000;

// What tells two views apart: every option text that changes a cell's result.
std::string viewKey(const ExploreView& view) {
  const SweepOptions& o = view.options;
  std::string key = o.model + '\n';
  for (const std::string& v : o.vary) key += v + '\n';
  for (const auto& value : o.values) key += (value ? "=" + *value : std::string("-")) + '\n';
  key += o.ignore + '\n' + o.store.value_or("-") + '\n' + o.sections.value_or("-") + '\n';
  for (const std::string& m : o.measures) key += m + ',';
  key += '\n' + o.section + '\n' + o.periodTolerance + '\n' + std::to_string(o.fileFormat) + '\n' +
         o.programVersion;
  return key;
}

std::int64_t firstPassCells(const SweepSettings& settings) {
  const std::int64_t steps = std::max<std::int64_t>(1, settings.ignore + settings.store);
  return std::clamp(kFirstPassSteps / steps, kFewestFirstPassCells, kFirstPassCells);
}

std::int64_t batchCells(const SweepSettings& settings) {
  const std::int64_t steps = std::max<std::int64_t>(1, settings.ignore + settings.store);
  const std::int64_t lanes = std::max<std::int64_t>(1, kBatchSteps / steps / kLanes);
  return std::min(kMostBatchCells, lanes * kLanes);
}

// One view being computed: its cells in the order of the passes and what is done.
struct Job {
  Job(std::uint64_t generation, const ExploreView& view)
      : generation(generation),
        view(view),
        grid(progressiveGridOf(view)),
        batch(batchCells(view.settings)),
        started(Clock::now()) {
    for (int pass = 0; pass < grid.passes(); ++pass) {
      const std::vector<std::int64_t> cells = grid.cellsOfPass(pass);
      order.insert(order.end(), cells.begin(), cells.end());
      passEnd.push_back(static_cast<std::int64_t>(order.size()));
      left.push_back(static_cast<std::int64_t>(cells.size()));
    }
    results.resize(static_cast<std::size_t>(grid.columns() * grid.rows()));
    done.assign(results.size(), 0);
  }

  // The pass the cell at `at` of the order belongs to.
  int passAt(std::int64_t at) const {
    return static_cast<int>(std::upper_bound(passEnd.begin(), passEnd.end(), at) - passEnd.begin());
  }

  std::uint64_t generation;
  ExploreView view;
  ProgressiveGrid grid;
  std::int64_t batch;
  Clock::time_point started;
  double seconds = 0;  // from show to the last cell, once finished
  std::vector<std::int64_t> order;
  std::vector<std::int64_t> passEnd;  // the end of each pass in `order`
  std::vector<std::int64_t> left;     // cells of each pass not done
  std::int64_t handedOut = 0;         // of `order`
  std::int64_t pointsDone = 0;
  int passesDone = 0;
  std::vector<PointResult> results;
  std::vector<unsigned char> done;
  std::string failure;
};

}  // namespace

ProgressiveGrid progressiveGridOf(const ExploreView& view) {
  const SweepGrid& grid = view.settings.grid;
  return ProgressiveGrid(grid.axes[0].count, grid.axes[1].count, firstPassCells(view.settings));
}

struct ExploreSession::State {
  mutable std::mutex mutex;
  std::condition_variable work;            // a batch to take, or the end
  mutable std::condition_variable change;  // a cell done, a view shown, the end
  std::shared_ptr<Job> job;
  // Written under the mutex; read without it by the runs, which end once it moves on.
  std::atomic<std::uint64_t> generation = 0;
  bool stopping = false;
  int busy = 0;                                    // workers running a batch
  std::int64_t discardedCells = 0;                 // computed for a view no longer shown
  std::deque<std::shared_ptr<const Job>> history;  // finished views, the newest last
  std::vector<std::thread> workers;

  ExploreProgress progressLocked() const {
    ExploreProgress p;
    p.generation = generation;
    p.busyWorkers = busy;
    p.discardedCells = discardedCells;
    if (!job) return p;
    p.passesDone = job->passesDone;
    p.passes = job->grid.passes();
    p.pointsDone = job->pointsDone;
    p.points = static_cast<std::int64_t>(job->results.size());
    p.failure = job->failure;
    const double seconds = p.finished()
                               ? job->seconds
                               : std::chrono::duration<double>(Clock::now() - job->started).count();
    p.pointsPerSecond = seconds > 0 ? static_cast<double>(job->pointsDone) / seconds : 0;
    return p;
  }

  // Whether the job has cells to hand out.
  static bool open(const Job& job) {
    return job.failure.empty() && job.handedOut < static_cast<std::int64_t>(job.order.size());
  }

  void run() {
    std::unique_lock lock(mutex);
    while (true) {
      work.wait(lock, [&] { return stopping || (job && open(*job)); });
      if (stopping) return;
      const std::shared_ptr<Job> mine = job;
      const std::int64_t from = mine->handedOut;
      const int pass = mine->passAt(from);
      const std::int64_t count = std::min(mine->batch, mine->passEnd[pass] - from);
      mine->handedOut += count;
      ++busy;
      lock.unlock();
      std::vector<PointResult> measured;
      std::string failed;
      bool stop = false;
      bool abandoned = false;
      try {
        measured = measureGridPoints(
            mine->view.settings,
            std::span(mine->order)
                .subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(count)),
            [&] { return generation.load(std::memory_order_relaxed) != mine->generation; });
      } catch (const RunsAbandoned&) {
        abandoned = true;
      } catch (const StopRequested&) {
        stop = true;
      } catch (const std::exception& error) {
        failed = error.what();
      } catch (const RunError& error) {
        failed = "a run failed with run-time error " + std::to_string(error.code);
      }
      lock.lock();
      --busy;
      if (stop) {
        stopping = true;
        work.notify_all();
      } else if (!failed.empty()) {
        if (mine->failure.empty()) mine->failure = failed;
      } else if (abandoned || mine != job) {
        discardedCells += count;
      } else {
        store(*mine, from, pass, measured);
      }
      change.notify_all();
    }
  }

  void store(Job& job, std::int64_t from, int pass, std::vector<PointResult>& measured) {
    for (std::size_t i = 0; i < measured.size(); ++i) {
      const std::int64_t cell = job.order[static_cast<std::size_t>(from) + i];
      job.results[static_cast<std::size_t>(cell)] = std::move(measured[i]);
      job.done[static_cast<std::size_t>(cell)] = 1;
    }
    job.pointsDone += static_cast<std::int64_t>(measured.size());
    job.left[static_cast<std::size_t>(pass)] -= static_cast<std::int64_t>(measured.size());
    while (job.passesDone < job.grid.passes() &&
           job.left[static_cast<std::size_t>(job.passesDone)] == 0) {
      ++job.passesDone;
    }
    if (job.pointsDone == static_cast<std::int64_t>(job.results.size())) {
      job.seconds = std::chrono::duration<double>(Clock::now() - job.started).count();
      remember(this->job);
    }
  }

  void remember(const std::shared_ptr<const Job>& finished) {
    const std::string key = viewKey(finished->view);
    std::erase_if(history, [&](const auto& kept) { return viewKey(kept->view) == key; });
    history.push_back(finished);
    std::int64_t cells = 0;
    for (const auto& kept : history) cells += static_cast<std::int64_t>(kept->results.size());
    while (history.size() > kHistoryViews || (history.size() > 1 && cells > kHistoryCells)) {
      cells -= static_cast<std::int64_t>(history.front()->results.size());
      history.pop_front();
    }
  }
};

ExploreSession::ExploreSession(int threads) : state_(std::make_unique<State>()) {
  const int count = threads > 0 ? threads : std::max(1, omp_get_max_threads());
  for (int i = 0; i < count; ++i) state_->workers.emplace_back([this] { state_->run(); });
}

ExploreSession::~ExploreSession() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    ++state_->generation;  // the runs in progress end within a stretch of steps
  }
  state_->work.notify_all();
  state_->change.notify_all();
  for (std::thread& worker : state_->workers) worker.join();
}

std::uint64_t ExploreSession::show(const ExploreView& view) {
  if (view.settings.grid.axes.size() != 2) {
    throw std::invalid_argument("a view of the explorer varies two values");
  }
  std::unique_lock lock(state_->mutex);
  // The old view's runs see the new generation and end; its batches are dropped.
  const std::uint64_t generation = ++state_->generation;
  state_->job.reset();
  const std::string key = viewKey(view);
  std::shared_ptr<const Job> kept;
  const auto found =
      std::find_if(state_->history.begin(), state_->history.end(),
                   [&](const auto& finished) { return viewKey(finished->view) == key; });
  if (found != state_->history.end()) {
    // Shown again, the view is the newest of the history.
    kept = *found;
    state_->history.erase(found);
    state_->history.push_back(kept);
  }
  lock.unlock();
  // The view's storage is made while the workers go on without the lock.
  std::shared_ptr<Job> job;
  if (kept) {
    // A finished view again: its results as they were, nothing to compute.
    job = std::make_shared<Job>(*kept);
    job->generation = generation;
    job->view = view;
  } else {
    job = std::make_shared<Job>(generation, view);
  }
  lock.lock();
  if (state_->generation == generation) state_->job = std::move(job);
  lock.unlock();
  state_->work.notify_all();
  state_->change.notify_all();
  return generation;
}

bool ExploreSession::remembers(const ExploreView& view) const {
  const std::string key = viewKey(view);
  const std::lock_guard lock(state_->mutex);
  return std::any_of(state_->history.begin(), state_->history.end(),
                     [&](const auto& kept) { return viewKey(kept->view) == key; });
}

ExploreProgress ExploreSession::progress() const {
  const std::lock_guard lock(state_->mutex);
  return state_->progressLocked();
}

ExploreSnapshot ExploreSession::snapshot() const {
  ExploreSnapshot snapshot;
  snapshotInto(snapshot);
  return snapshot;
}

void ExploreSession::snapshotInto(ExploreSnapshot& snapshot) const {
  std::shared_ptr<const Job> job;
  std::vector<unsigned char>& done = snapshot.done;
  {
    const std::lock_guard lock(state_->mutex);
    snapshot.progress = state_->progressLocked();
    job = state_->job;
    if (!job || job->passesDone == 0) {
      if (job) snapshot.view = job->view;
      snapshot.results.clear();
      done.clear();
      return;
    }
    done = job->done;
  }
  snapshot.view = job->view;
  // A cell's result is written once, under the lock, before its flag: the cells flagged
  // in the copy are read without the lock while the workers go on. Cells not done yet
  // show the cell of the coarsest finished pass they fall in, which is done.
  snapshot.results.resize(done.size());
  for (std::size_t i = 0; i < done.size(); ++i) {
    const std::size_t from = done[i]
                                 ? i
                                 : static_cast<std::size_t>(job->grid.shownCell(
                                       static_cast<std::int64_t>(i), snapshot.progress.passesDone));
    snapshot.results[i] = job->results[from];
  }
}

void ExploreSession::waitUntilFinished() const {
  std::unique_lock lock(state_->mutex);
  state_->change.wait(lock, [&] {
    const ExploreProgress p = state_->progressLocked();
    return state_->stopping || !p.failure.empty() || p.finished() || state_->generation == 0;
  });
}

void ExploreSession::waitUntilIdle() const {
  std::unique_lock lock(state_->mutex);
  state_->change.wait(lock, [&] {
    return state_->stopping || (state_->busy == 0 && (!state_->job || !State::open(*state_->job)));
  });
}

int ExploreSession::save(const ExploreSaveTargets& targets, std::ostream& errors) const {
  std::shared_ptr<const Job> job;
  {
    const std::lock_guard lock(state_->mutex);
    job = state_->job;
  }
  if (!job || job->pointsDone != static_cast<std::int64_t>(job->results.size())) {
    errors << "Pendula: the view is not finished yet: save it once every point is computed\n";
    return kSweepUsage;
  }
  return saveExploreFiles(job->view, job->results, targets, errors);
}

}  // namespace pendula::lab

// The explorer's computation: one view at a time on all cores, pass after pass of a
// ProgressiveGrid, by the same point runs as a sweep (the same bits for every cell).
// A new view cancels the old one's work.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "lab/explore/explore_view.h"
#include "lab/explore/progressive_grid.h"
#include "lab/measures/point_measures.h"

namespace pendula::lab {

struct ExploreProgress {
  std::uint64_t generation = 0;  // counts the views shown; 0 before the first
  int passesDone = 0;
  int passes = 0;
  std::int64_t pointsDone = 0;  // cells computed in this view
  std::int64_t points = 0;      // cells of the view
  double pointsPerSecond = 0;
  // Why the view stopped short: the first error of a run, empty while all is well.
  std::string failure;
  // Workers running a batch now, and the cells computed for views no longer shown (work
  // dropped: at most a batch a worker each time a view replaces one being computed).
  int busyWorkers = 0;
  std::int64_t discardedCells = 0;
  bool finished() const { return points > 0 && pointsDone == points; }
};

// What the window draws: the view, and every cell's result in grid order, a cell not
// computed yet holding the result of the cell it shows (ProgressiveGrid::shownCell).
// Empty results until the first pass is done.
struct ExploreSnapshot {
  ExploreView view;
  ExploreProgress progress;
  std::vector<PointResult> results;
  // Whether each cell holds its own result (1) or the one of the cell it shows (0); empty
  // with the results.
  std::vector<unsigned char> done;
};

// The files S saves: any of them may be empty for "not this one".
struct ExploreSaveTargets {
  std::string picture;      // .png, .pdf or .svg, of `pictureSize`
  std::string table;        // .csv or .h5
  std::string record;       // a record `pendula verify` accepts
  std::string pictureSize;  // WIDTHxHEIGHT as sweep --size takes it; empty for the default
};

// The order in which a session computes the cells of a view: a first pass of a few
// thousand cells, fewer for long runs, then the finer passes.
ProgressiveGrid progressiveGridOf(const ExploreView& view);

class ExploreSession {
 public:
  // `threads` workers (all cores when 0).
  explicit ExploreSession(int threads = 0);
  ~ExploreSession();  // stops the work and joins the workers
  ExploreSession(const ExploreSession&) = delete;
  ExploreSession& operator=(const ExploreSession&) = delete;

  // Starts computing `view` and returns its generation at once; the work for the view
  // before stops within a few milliseconds. A view shown before whose cells are all
  // computed comes back finished without computing again. A view of other than two
  // varied values throws std::invalid_argument.
  std::uint64_t show(const ExploreView& view);

  // Whether `view` is one of the finished views kept for going back (the last 16 at most,
  // fewer when they are large): show() of it comes back finished without computing.
  bool remembers(const ExploreView& view) const;

  ExploreProgress progress() const;
  // A copy of what is computed so far; cheap to call a few times a second.
  ExploreSnapshot snapshot() const;
  // The same into `snapshot`, reusing its storage: for a window that takes one a frame.
  void snapshotInto(ExploreSnapshot& snapshot) const;
  // Blocks until the current view is finished, or the session is asked to stop.
  void waitUntilFinished() const;
  // Blocks until no worker runs a batch and the current view has none left to hand out
  // (finished, failed or none shown), or the session is asked to stop.
  void waitUntilIdle() const;

  // Writes the files of the current, finished view, equal byte for byte to those of
  // `pendula sweep` with the view's options and -o, --plot, --size, --record; from the
  // computed results, without running the points again. Returns the status as sweep's
  // (0, 1 file failure, 2 usage: the view is not finished or a name is refused) and
  // writes one line to `errors` on failure.
  int save(const ExploreSaveTargets& targets, std::ostream& errors) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pendula::lab

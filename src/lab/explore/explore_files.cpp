// Saving a view through the sweep's job, with the results the explorer computed.
#include "lab/explore/explore_files.h"

#include "lab/figure/plot_figure.h"
#include "lab/sweep/files/sweep_output.h"
#include "lab/sweep/files/sweep_picture.h"
#include "lab/sweep/run/sweep_values.h"
#include "lab/sweep/sweep_job.h"

namespace pendula::lab {

namespace {

constexpr const char* kDefaultSection = "0";
constexpr const char* kDefaultPeriodTolerance = "1e-3";
constexpr const char* kDefaultIgnore = "0";

// The picture alone, from the results, as the sweep's --plot draws it.
int drawPictureAlone(const ExploreView& view, std::span<const PointResult> results,
                     const ExploreSaveTargets& targets, std::ostream& errors) {
  try {
    SweepPictureChoice choice;
    if (!targets.pictureSize.empty()) {
      choice.size = pictureSizeNamed(targets.pictureSize);
      if (!choice.size) {
        throw SweepUsageError("--size " + quotedText(targets.pictureSize) +
                              ": give WIDTHxHEIGHT, each from 100 to 10000");
      }
    }
    SweepPicture picture(targets.picture, view.settings, choice);
    picture.add(0, results);
    picture.draw(targets.picture);
  } catch (const SweepUsageError& error) {
    errors << "Pendula: " << error.what() << '\n';
    return kSweepUsage;
  } catch (const SweepFileError& error) {
    errors << "Pendula: " << error.what() << '\n';
    return kSweepFileFailure;
  }
  return kSweepOk;
}

}  // namespace

SweepOptions sweepOptionsSaving(const ExploreView& view, const ExploreSaveTargets& targets) {
  SweepOptions options = view.options;
  options.output = targets.table;
  options.plot.reset();
  options.size.reset();
  options.record.reset();
  if (!targets.picture.empty()) options.plot = targets.picture;
  if (!targets.pictureSize.empty()) options.size = targets.pictureSize;
  if (!targets.record.empty()) options.record = targets.record;
  options.quiet = true;
  options.commandLine = sweepCommandLine(options);
  return options;
}

std::vector<std::string> sweepCommandLine(const SweepOptions& options) {
  std::vector<std::string> line = {"pendula", "sweep", "--model", options.model};
  for (const std::string& vary : options.vary) line.insert(line.end(), {"--vary", vary});
  for (int v = 0; v < kSweepValueCount; ++v) {
    if (!options.values[v]) continue;
    line.push_back(std::string("--") + infoOf(static_cast<SweepValue>(v)).option);
    line.push_back(*options.values[v]);
  }
  if (options.ignore != kDefaultIgnore) line.insert(line.end(), {"--ignore", options.ignore});
  if (options.store) line.insert(line.end(), {"--store", *options.store});
  if (options.sections) line.insert(line.end(), {"--sections", *options.sections});
  for (const std::string& measure : options.measures) {
    line.insert(line.end(), {"--measure", measure});
  }
  if (options.section != kDefaultSection) line.insert(line.end(), {"--section", options.section});
  if (options.periodTolerance != kDefaultPeriodTolerance) {
    line.insert(line.end(), {"--period-tolerance", options.periodTolerance});
  }
  if (options.threads) line.insert(line.end(), {"--threads", *options.threads});
  if (options.quiet) line.push_back("-q");
  if (!options.output.empty()) line.insert(line.end(), {"-o", options.output});
  if (options.plot) line.insert(line.end(), {"--plot", *options.plot});
  if (options.size) line.insert(line.end(), {"--size", *options.size});
  if (options.record) line.insert(line.end(), {"--record", *options.record});
  return line;
}

int saveExploreFiles(const ExploreView& view, std::span<const PointResult> results,
                     const ExploreSaveTargets& targets, std::ostream& errors) {
  if (static_cast<std::int64_t>(results.size()) != view.settings.grid.points()) {
    errors << "Pendula: the view is not finished: " << results.size() << " of "
           << view.settings.grid.points() << " points are computed\n";
    return kSweepUsage;
  }
  if (targets.table.empty()) {
    if (!targets.record.empty()) {
      errors << "Pendula: the record proves the table it names: save a table (.csv or .h5) "
                "with it\n";
      return kSweepUsage;
    }
    if (targets.picture.empty()) {
      errors << "Pendula: nothing to save: name a picture, a table or both\n";
      return kSweepUsage;
    }
    return drawPictureAlone(view, results, targets, errors);
  }
  return writeSweepJobFiles(sweepOptionsSaving(view, targets), results, errors);
}

}  // namespace pendula::lab

// Finishing a sweep's files in their temporary files and renaming them together.
#include "lab/sweep/sweep_commit.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include "lab/base/lab_errors.h"
#include "lab/base/stop_signals.h"
#include "lab/figure/plot_figure.h"
#include "lab/figure/plot_render.h"
#include "services/files/atomic_output.h"

namespace pendula::lab {

namespace {

SweepFileError pictureProblem(const std::string& path, const std::string& why) {
  return SweepFileError("cannot write " + quotedText(path) + ": " + why);
}

// The picture rendered into its temporary file, synced. The picture's own name check
// ran when the sweep began, so the name has its format.
AtomicOutput finishPicture(std::unique_ptr<SweepPicture> picture, const std::string& path) {
  const std::optional<PictureFormat> format = formatOfFileName(path);
  if (!format) throw pictureProblem(path, "the picture's name must end in .png, .pdf or .svg");
  AtomicOutput out;
  if (const int error = out.open(path)) throw pictureProblem(path, std::strerror(error));
  RenderResult rendered = renderFigure(picture->figure(), *format, picture->size());
  picture.reset();  // its points are no longer needed
  if (!rendered.error.empty()) throw pictureProblem(path, rendered.error);
  int error = out.write(rendered.bytes, stopRequested);
  checkStop();
  if (error == 0) error = out.sync();
  if (error != 0) throw pictureProblem(path, std::strerror(error));
  return out;
}

}  // namespace

void commitSweepFiles(SweepFiles files, const SweepSummary& summary,
                      const std::vector<std::string>& notes) {
  checkStop();  // asked for in the last round
  files.output.finish(summary);
  std::optional<AtomicOutput> picture;
  std::optional<SweepOutputKept> failed;  // the picture's or the record's
  if (files.picture) {
    try {
      picture = finishPicture(std::move(files.picture), *files.picturePath);
    } catch (const SweepFileError& error) {
      failed.emplace(error.what());
    }
  }
  if (files.record && !failed) {
    std::map<std::string, std::string> finished = {{files.outputPath, files.output.finishedPath()}};
    if (picture) finished[*files.picturePath] = picture->temporaryPath();
    try {
      files.record->finish(notes, finished);
    } catch (const SweepFileError& error) {
      failed.emplace(error.what());
    }
  }
  // The last moment a stop leaves every old file as it was; the renames follow at once.
  checkStop();
  files.output.commit();
  if (picture) {
    if (const int error = picture->commit()) {
      throw SweepOutputKept(pictureProblem(*files.picturePath, std::strerror(error)).what());
    }
  }
  if (failed) throw *failed;
  if (files.record) {
    try {
      files.record->commit();
    } catch (const SweepFileError& error) {
      throw SweepOutputKept(error.what());
    }
  }
}

}  // namespace pendula::lab

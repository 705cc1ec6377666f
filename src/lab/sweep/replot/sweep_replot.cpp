// Drawing a sweep's picture from its file through the picture the sweep draws.
#include "lab/sweep/replot/sweep_replot.h"

#include <charconv>
#include <cmath>

#include "lab/base/lab_errors.h"
#include "lab/sweep/files/sweep_output.h"
#include "lab/sweep/files/sweep_picture.h"
#include "lab/sweep/replot/sweep_file_reader.h"

namespace pendula::lab {

namespace {

// The length test comes first, because the subtraction would wrap round for a text shorter than
// the ending. Case counts: sweep.CSV does not end in .csv.
bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// LOW:HIGH, two numbers.
AxisRange limitsOf(const std::string& text) {
  const std::size_t colon = text.find(':');
  AxisRange range;
  // Reads one number from the characters [from, to) and accepts it only when they are all used up,
  // so 1x or an empty side is refused. from_chars skips no blanks and takes no plus sign, so those
  // are refused too.
  const auto read = [&](std::size_t from, std::size_t to, double& value) {
    const auto [end, error] = std::from_chars(text.data() + from, text.data() + to, value);
    return from < to && error == std::errc() && end == text.data() + to;
  };
  // The missing colon is tested first, since colon + 1 would then wrap to 0. With 0:0.5 the colon
  // is at 1, so the pieces are [0, 1) and [2, 5), giving 0 and 0.5. A second colon stays in the
  // upper piece and fails there. from_chars also reads inf and nan, hence the finite tests; equal
  // limits are refused.
  if (colon == std::string::npos || !read(0, colon, range.min) ||
      !read(colon + 1, text.size(), range.max) || !std::isfinite(range.min) ||
      !std::isfinite(range.max) || !(range.min < range.max)) {
    throw SweepUsageError("--limits " + quotedText(text) +
                          ": give LOW:HIGH, two numbers, the lower first");
  }
  return range;
}

}  // namespace

// The name's ending alone picks the reader. Only the CSV reader is given unnamedModel; for HDF5 it
// is dropped.
std::unique_ptr<SweepFileReader> openSweepFile(const std::string& path,
                                               std::optional<LabModel> unnamedModel) {
  if (endsWith(path, ".csv")) return openSweepCsv(path, unnamedModel);
  if (endsWith(path, ".h5") || endsWith(path, ".hdf5")) return openSweepHdf5(path);
  throw SweepReadError(quotedText(path) + ": a sweep's file ends in .csv, .h5 or .hdf5");
}

bool isSweepPlotKind(const std::string& kind) {
  return kind == "orbit" || kind == "map" || kind == "curve";
}

namespace {

// The picture of the request with every point of its file added; throws SweepUsageError
// or SweepReadError.
std::unique_ptr<SweepPicture> loadSweepPicture(const SweepPlotRequest& request) {
  std::unique_ptr<SweepPicture> picture;
  std::unique_ptr<SweepFileReader> reader;
  {
    // What the request alone shows to be wrong is refused before the file is opened.
    if (!isSweepPlotKind(request.kind)) {
      throw SweepUsageError("unknown kind " + quotedText(request.kind) +
                            " (a sweep's: orbit, map, curve)");
    }
    std::optional<LabModel> model;
    if (request.model) {
      model = labModelNamed(*request.model);
      if (!model) {
        throw SweepUsageError("--model takes program or ode, not " + quotedText(*request.model));
      }
    }
    SweepPictureChoice choice;
    choice.size = request.size;
    choice.measure = request.measure;
    if (request.limits) choice.limits = limitsOf(*request.limits);
    if (!formatOfFileName(request.output)) {
      throw SweepUsageError("-o " + quotedText(request.output) +
                            ": the picture's name must end in .png, .pdf or .svg");
    }
    reader = openSweepFile(request.input, model);
    // A copy, since a curve may switch the section measure off below before the picture is made
    // from it.
    SweepSettings settings = reader->settings();
    const std::size_t axes = settings.grid.axes.size();
    const std::string name = quotedText(request.input);
    if (request.kind == "map" && axes != 2) {
      throw SweepUsageError(name + " varies one value: a map needs two (plot orbit or curve)");
    }
    if (request.kind != "map" && axes != 1) {
      throw SweepUsageError(name + " varies two values: draw it as a map");
    }
    if (request.kind == "orbit") {
      if (!settings.measures.section) {
        throw SweepUsageError(name + " holds no section points: an orbit diagram needs them");
      }
      // An empty measure and section both end as section; a different one is refused rather than
      // overruled.
      if (!choice.measure.empty() && choice.measure != "section") {
        throw SweepUsageError("an orbit diagram shows the section, not " + choice.measure);
      }
      choice.measure = "section";
    }
    if (request.kind == "curve") {
      if (choice.measure == "section" || choice.measure == "range") {
        throw SweepUsageError("a curve shows lyapunov, period, spectrum or kaplan-yorke, not " +
                              choice.measure);
      }
      if (!settings.measures.lyapunov && !settings.measures.period && !settings.measures.spectrum) {
        throw SweepUsageError(
            name + " holds neither lyapunov, period nor spectrum: nothing to draw as a curve");
      }
      // The curves of what the file holds, not its orbit diagram.
      if (choice.measure.empty()) settings.measures.section = false;
    }
    // Made only after the checks, because it takes the settings and the choice as adjusted above.
    // The reader then hands over runs of results, with the grid index of the first in each.
    picture = std::make_unique<SweepPicture>(request.output, settings, choice);
    reader->readPoints([&](std::int64_t first, std::span<const PointResult> results) {
      picture->add(first, results);
    });
  }
  return picture;
}

}  // namespace

Figure sweepPlotFigure(const SweepPlotRequest& request) {
  return loadSweepPicture(request)->figure();
}

// Any usage or read error comes while loading, before draw is reached, and gives kLabUsage; a
// SweepFileError from draw gives kLabIoFailure. Exceptions of other types pass on to the caller.
int runSweepPlot(const SweepPlotRequest& request, std::ostream& errors) {
  std::unique_ptr<SweepPicture> picture;
  try {
    picture = loadSweepPicture(request);
  } catch (const SweepUsageError& error) {
    errors << "Pendula: " << error.what() << '\n';
    return kLabUsage;
  } catch (const SweepReadError& error) {
    errors << "Pendula: " << error.what() << '\n';
    return kLabUsage;
  }
  try {
    picture->draw(request.output);
  } catch (const SweepFileError& error) {
    errors << "Pendula: " << error.what() << '\n';
    return kLabIoFailure;
  }
  return kLabOk;
}

}  // namespace pendula::lab

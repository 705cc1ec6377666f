// The branch picture of `pendula plot`: the branch's CSV or HDF5 file read, the orbit diagram of a
// sweep's file beneath it when one is given, drawn and written atomically.
#include "app/branch_plot_command.h"

#include <cstring>
#include <iostream>

#include "lab/base/lab_errors.h"
#include "lab/figure/plot_render.h"
#include "lab/orbits/branch_hdf5.h"
#include "lab/orbits/branch_picture.h"
#include "lab/sweep/replot/sweep_file_reader.h"
#include "lab/sweep/replot/sweep_replot.h"
#include "lab/sweep/run/sweep_values.h"
#include "services/files/atomic_output.h"

namespace pendula {

// The request is checked first, then the inputs are read, and the picture is rendered in memory
// before the output is opened. A bad request or an unreadable input therefore leaves an existing
// output file as it was.
int runBranchPlotCommand(const BranchPlotOptions& options) {
  // Prints the one line and hands back the usage status, so that each check can end with `return
  // refuse(...)`.
  const auto refuse = [](const std::string& message) {
    std::cerr << "Pendula: " << message << std::endl;
    return lab::kLabUsage;
  };
  // The null test must come first: `inputs` is null by default, and the other two tests
  // dereference it.
  if (options.inputs == nullptr || options.inputs->empty() || options.inputs->size() > 2) {
    return refuse(
        "plot branch takes the CSV or HDF5 file of pendula continue, then, to draw it over, the "
        "file of a sweep of the same value measuring section: pendula plot branch branch.csv "
        "[orbit.csv] -o picture.png");
  }
  const std::optional<lab::PictureFormat> format = lab::formatOfFileName(options.output);
  if (!format) return refuse("plot branch needs -o FILE.png, -o FILE.pdf or -o FILE.svg");
  // The default size depends on the format, so the format has to be known by now; --size replaces
  // it only when it is not empty.
  lab::PictureSize size = lab::defaultSize(*format);
  if (!options.size.empty()) {
    const std::optional<lab::PictureSize> named = lab::pictureSizeNamed(options.size);
    if (!named) return refuse("--size \"" + options.size + "\": give WIDTHxHEIGHT");
    size = *named;
  }
  lab::Figure figure;
  try {
    const std::string& input = options.inputs->front();
    // The name alone decides which reader is used, not the file's contents.
    const lab::BranchFile branch =
        lab::isHdf5FileName(input) ? lab::readBranchHdf5(input) : lab::readBranchCsv(input);
    if (options.inputs->size() == 2) {
      // The sweep's orbit diagram is made first as a complete figure, and the branch is then added
      // to that same figure.
      lab::SweepPlotRequest request;
      request.kind = "orbit";
      request.input = (*options.inputs)[1];
      request.output = options.output;
      request.size = size;
      figure = lab::sweepPlotFigure(request);
      figure.title += ", and the orbits continued over it";
      lab::addBranch(branch, figure);
    } else {
      figure = lab::branchFigure(branch);
    }
  } catch (const lab::SweepUsageError& error) {
    return refuse(error.what());
  } catch (const lab::SweepReadError& error) {
    return refuse(error.what());
  } catch (const std::runtime_error& error) {
    return refuse(error.what());
  }
  const lab::RenderResult picture = lab::renderFigure(figure, *format, size);
  // Rendering reports failure as text in picture.error. Nothing is written then, and EIO only
  // makes `error` nonzero: the message below prints the renderer's own text instead of the
  // errno's.
  const int error =
      picture.error.empty() ? writeFileAtomically(options.output, picture.bytes) : EIO;
  if (error != 0) {
    std::cerr << "Pendula: cannot write \"" << options.output
              << "\": " << (picture.error.empty() ? std::strerror(error) : picture.error)
              << std::endl;
    return lab::kLabIoFailure;
  }
  return lab::kLabOk;
}

}  // namespace pendula

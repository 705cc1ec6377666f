// pendula.sweep in C++: a sweep's grid run on the lab's runner, every measure column
// filled as the sweep's CSV would hold it, in grid order.
#include "sweep_binding.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "lab/sweep/files/sweep_output.h"
#include "lab/sweep/sweep_job.h"
#include "progress_report.h"
#include "stop_and_errors.h"

namespace py = pybind11;

namespace pendula::python {

namespace {

// One measure column over the grid; an overflowed point holds NaN.
struct FilledColumn {
  // Gives the column's name, its kind and the function that reads its number out of one point's
  // result.
  lab::MeasureColumn column;
  // One slot for each grid point of each pass, sized before the run starts, so that results can be
  // stored by index in whatever order they arrive.
  std::vector<double> values;
};

// Parallel columns: entry k of every vector belongs to the same section row. A point may add
// several rows or none, so `point` says which point a row came from, as its index in the flat
// result arrays.
struct SectionColumns {
  std::vector<std::int64_t> point, step;
  std::vector<double> time, rightAngle, rightVelocity, leftAngle, leftVelocity;
};

// A missing key and a None both give nullopt, which leaves the option as if it had not been typed.
// A value that pybind11 cannot turn into a string, such as a number, makes the cast throw.
std::optional<std::string> textOf(const py::dict& texts, const char* key) {
  if (!texts.contains(key) || texts[key].is_none()) return std::nullopt;
  return texts[key].cast<std::string>();
}

// The array of `values` as the model keeps them: floats where the CSV writes a float.
py::array valuesArray(const std::vector<double>& values, bool asFloat) {
  // Given no base object, array_t copies the numbers, so the array stays valid after the vector it
  // was made from is gone.
  if (!asFloat) return py::array_t<double>(values.size(), values.data());
  py::array_t<float> array(values.size());
  float* out = array.mutable_data();
  for (std::size_t i = 0; i < values.size(); ++i) out[i] = static_cast<float>(values[i]);
  return array;
}

// Texts become settings first, while the interpreter's lock is still held. The grid then runs
// without the lock and fills plain C++ vectors, and the Python arrays are built from them only
// once the lock is back.
py::dict sweep(const py::dict& texts, const std::vector<std::string>& vary,
               const std::vector<std::string>& measures, const py::object& progress) {
  lab::SweepOptions options;
  if (auto model = textOf(texts, "model")) options.model = *model;
  options.vary = vary;
  options.measures = measures;
  for (int v = 0; v < lab::kSweepValueCount; ++v) {
    // The enumerators serve as indexes, and each value's option name is its key in `texts`.
    options.values[v] = textOf(texts, lab::infoOf(static_cast<lab::SweepValue>(v)).option);
  }
  if (auto ignore = textOf(texts, "ignore")) options.ignore = *ignore;
  options.store = textOf(texts, "store");
  options.sections = textOf(texts, "sections");
  if (auto section = textOf(texts, "section")) options.section = *section;
  if (auto tolerance = textOf(texts, "period-tolerance")) options.periodTolerance = *tolerance;
  options.threads = textOf(texts, "threads");
  options.follow = textOf(texts, "follow");
  options.output = "-";  // the arrays stand for the file: nothing is written
  lab::SweepSettings settings;
  try {
    // Bad texts are refused here, before anything runs, and reach Python as a ValueError.
    settings = lab::sweepSettingsFrom(options);
  } catch (const lab::SweepUsageError& error) {
    throw py::value_error(error.what());
  }
  const bool ode = settings.model == lab::LabModel::Ode;
  // Followed both ways, the down pass's results come after the up pass's.
  const std::int64_t points = settings.passes() * settings.grid.points();
  std::vector<FilledColumn> columns;
  for (const lab::MeasureColumn& column : lab::measureColumns(settings.measures, settings.model)) {
    columns.push_back({column, std::vector<double>(static_cast<std::size_t>(points))});
  }
  std::vector<bool> overflowed(static_cast<std::size_t>(points));
  SectionColumns sections;
  const bool keepSections = settings.measures.section;
  // Called while the lock is released, so it must not touch a Python object. The section rows are
  // appended and the bits of `overflowed` share words, so two calls must not overlap.
  const lab::ResultSink sink = [&](std::int64_t first, std::span<const lab::PointResult> results) {
    for (std::size_t i = 0; i < results.size(); ++i) {
      const lab::PointResult& result = results[i];
      // `results` is a consecutive stretch beginning at `first`: with first = 100, results[3]
      // belongs at 103.
      const auto at = static_cast<std::size_t>(first) + i;
      overflowed[at] = result.overflowed;
      for (FilledColumn& filled : columns) {
        filled.values[at] = result.overflowed ? std::numeric_limits<double>::quiet_NaN()
                                              : filled.column.value(result);
      }
      // An overflowed point is not left out here: its measures are NaN, but any section rows its
      // result carries are kept.
      if (!keepSections) continue;
      for (const lab::SectionRow& row : result.sections) {
        sections.point.push_back(static_cast<std::int64_t>(at));
        sections.step.push_back(row.step);
        sections.time.push_back(row.time);
        sections.rightAngle.push_back(row.rightAngle);
        sections.rightVelocity.push_back(row.rightVelocity);
        sections.leftAngle.push_back(row.leftAngle);
        sections.leftVelocity.push_back(row.leftVelocity);
      }
    }
  };
  lab::SweepSummary summary;
  // Counted in grid points, as the command line's line counts them, both passes in one.
  ProgressReport report(progress, settings.grid.points());
  lab::SweepHooks hooks;
  // With None the hook stays unset, so the run has no callback of ours to call.
  if (!progress.is_none()) {
    hooks.progress = [&report](std::int64_t done) { report.stepsDone(done); };
  }
  // A stop leaves this call as a Python exception, so partly filled columns are never returned.
  runStoppable(
      [&] { summary = lab::runSweep(settings, sink, nullptr, lab::SweepProcesses{}, hooks); });

  // The sizes must multiply to `points`. The arrays are reshaped in C order, the last axis
  // fastest: with two passes over axes of 3 and 4, the shape is (2, 3, 4) and flat index 17 = 12 +
  // 4 + 1 lands at [1, 1, 1].
  std::vector<py::ssize_t> shape;
  py::list axes;
  if (settings.passes() == 2) {
    shape.push_back(2);
    axes.append(
        py::make_tuple("pass", py::array(py::cast(std::vector<std::string>{"up", "down"}))));
  }
  for (const lab::GridAxis& axis : settings.grid.axes) {
    shape.push_back(static_cast<py::ssize_t>(axis.count));
    std::vector<double> values;
    for (std::int64_t i = 0; i < axis.count; ++i) values.push_back(axis.at(i));
    axes.append(py::make_tuple(lab::infoOf(axis.value).column, valuesArray(values, !ode)));
  }
  py::dict data;
  for (const FilledColumn& filled : columns) {
    // A motion (0 or 1) and a period are floats in either model, as the files hold them.
    const bool asFloat = filled.column.kind != lab::ColumnKind::Double;
    data[filled.column.name.c_str()] = valuesArray(filled.values, asFloat).reshape(shape);
  }
  // A vector<bool> packs its bits and has no array of bools to copy from, so the flags are moved
  // one by one.
  py::array_t<bool> overflow(points);
  for (std::int64_t i = 0; i < points; ++i) overflow.mutable_data()[i] = overflowed[i];
  py::dict result;
  result["model"] = ode ? "ode" : "program";
  result["axes"] = axes;
  result["data"] = data;
  result["overflowed"] = overflow.reshape(shape);
  // The "sections" key exists only when the section was measured; its rows stay flat, since their
  // number differs from point to point.
  if (keepSections) {
    py::dict rows;
    rows["point"] = py::array_t<std::int64_t>(sections.point.size(), sections.point.data());
    rows["step"] = py::array_t<std::int64_t>(sections.step.size(), sections.step.data());
    rows["time"] = valuesArray(sections.time, !ode);
    rows["right_angle"] = valuesArray(sections.rightAngle, !ode);
    rows["right_velocity"] = valuesArray(sections.rightVelocity, !ode);
    rows["left_angle"] = valuesArray(sections.leftAngle, !ode);
    rows["left_velocity"] = valuesArray(sections.leftVelocity, !ode);
    result["sections"] = rows;
  }
  return result;
}

}  // namespace

// `progress` may be left out; the other three arguments are required.
void bindSweep(py::module_& module) {
  module.def("sweep", &sweep, py::arg("texts"), py::arg("vary"), py::arg("measures"),
             py::arg("progress") = py::none(),
             "Runs a sweep from option texts keyed by the command line's names.");
}

}  // namespace pendula::python

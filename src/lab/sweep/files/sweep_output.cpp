// The columns of a sweep's measures, and the choice of the output format.
#include "lab/sweep/files/sweep_output.h"

#include "lab/sweep/files/hdf5_sweep_file.h"
#include "lab/sweep/files/sweep_csv.h"

namespace pendula::lab {

namespace {

// Decides which columns a sweep's measures fill and which writer takes its results. measureColumns
// pairs each column's name and kind with a function that reads its value from a PointResult, so a
// writer can loop over the columns without knowing the measures. openSweepWriter picks the format
// from the path alone, using the same tests as knownSweepExtension.
bool endsWith(const std::string& text, const std::string& end) {
  // The size test comes first because the unsigned subtraction would wrap round for a text shorter
  // than the ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Motion travels as a number, 1 for rotating and 0 otherwise, since column functions return
// double; motionText turns it back into a word.
double motionValue(const AngleRange& range) { return range.kind() == MotionKind::Rotating ? 1 : 0; }

// The endings are compared with case, so "run.CSV" is not accepted.
bool isCsv(const std::string& path) { return endsWith(path, ".csv"); }
bool isHdf5(const std::string& path) { return endsWith(path, ".h5") || endsWith(path, ".hdf5"); }

}  // namespace

// The order of the blocks is the order of the columns in the output. Section points have no column
// here, as one grid point can have many of them.
std::vector<MeasureColumn> measureColumns(const SweepMeasures& measures, LabModel model) {
  std::vector<MeasureColumn> columns;
  // The kind records the model's own precision, because the functions below widen the angles to
  // double.
  const ColumnKind angle = model == LabModel::Ode ? ColumnKind::Double : ColumnKind::Float;
  if (measures.lyapunov) {
    columns.push_back(
        {"lyapunov", ColumnKind::Double, [](const PointResult& r) { return r.lyapunov; }});
  }
  if (measures.range) {
    columns.push_back(
        {"right_angle_min", angle, [](const PointResult& r) { return double{r.right.min}; }});
    columns.push_back(
        {"right_angle_max", angle, [](const PointResult& r) { return double{r.right.max}; }});
    columns.push_back({"right_motion", ColumnKind::Motion,
                       [](const PointResult& r) { return motionValue(r.right); }});
    columns.push_back(
        {"left_angle_min", angle, [](const PointResult& r) { return double{r.left.min}; }});
    columns.push_back(
        {"left_angle_max", angle, [](const PointResult& r) { return double{r.left.max}; }});
    columns.push_back({"left_motion", ColumnKind::Motion,
                       [](const PointResult& r) { return motionValue(r.left); }});
  }
  if (measures.period) {
    // Whole numbers up to 16777216 are exact in a float, so the Float kind loses nothing for
    // periods in that range.
    columns.push_back(
        {"period", ColumnKind::Float, [](const PointResult& r) { return double(r.period); }});
  }
  if (measures.spectrum) {
    // The numbered names keep the spectrum's largest exponent apart from the "lyapunov" column
    // when both measures are on.
    columns.push_back(
        {"lyapunov1", ColumnKind::Double, [](const PointResult& r) { return r.spectrum[0]; }});
    columns.push_back(
        {"lyapunov2", ColumnKind::Double, [](const PointResult& r) { return r.spectrum[1]; }});
    columns.push_back(
        {"lyapunov3", ColumnKind::Double, [](const PointResult& r) { return r.spectrum[2]; }});
    columns.push_back(
        {"lyapunov4", ColumnKind::Double, [](const PointResult& r) { return r.spectrum[3]; }});
    columns.push_back(
        {"kaplan_yorke", ColumnKind::Double, [](const PointResult& r) { return r.kaplanYorke; }});
  }
  return columns;
}

const char* motionText(double value) {
  return motionName(value != 0 ? MotionKind::Rotating : MotionKind::Oscillating);
}

// Lets a path be checked without opening it. A new format has to be added both here and in
// openSweepWriter.
bool knownSweepExtension(const std::string& path) {
  return path == kStandardOutput || isCsv(path) || isHdf5(path);
}

std::unique_ptr<SweepWriter> openSweepWriter(const std::string& path,
                                             const SweepSettings& settings) {
  if (path == kStandardOutput || isCsv(path)) return openCsvSweepFile(path, settings);
  if (isHdf5(path)) return openHdf5SweepFile(path, settings);
  // Reached before anything is opened, so a wrong name leaves no file behind.
  throw SweepUsageError("-o " + quotedText(path) + ": the name must end in .csv, .h5 or .hdf5");
}

}  // namespace pendula::lab

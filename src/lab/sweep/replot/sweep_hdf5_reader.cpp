// Reading a sweep's HDF5 file back: its grid and fixed values from the root attributes,
// its measures from the datasets it holds, its points in pieces of the grid.
#include <hdf5.h>

#include <cmath>
#include <cstring>

#include "lab/hdf5/hdf5_objects.h"
#include "lab/sweep/files/sweep_output.h"
#include "lab/sweep/replot/sweep_file_reader.h"

namespace pendula::lab {

namespace {

// Turns a sweep's HDF5 file into SweepSettings and then into blocks of PointResult. The
// constructor opens the file, takes model, grid and fixed values from root attributes, and tells
// the measures by which datasets exist. readPoints then reads the same run of grid points from
// each dataset it needs and joins them point by point. Section points lie in separate row
// datasets, walked once from the start by a counter that runs on across the blocks. Errors of the
// library are seen through its return codes and thrown as SweepReadError.
constexpr hsize_t kPiece = 4096;            // grid points read at once
constexpr hsize_t kRowPiece = 1 << 16;      // section rows read at once
constexpr std::size_t kLongestText = 4096;  // of a text attribute

// Holds the file open for its whole life, while each readPoints call keeps its position in local
// variables and so starts again at the first point.
class Hdf5Reader : public SweepFileReader {
 public:
  // openFile gives -1 for a file it cannot open, which the first check in the body turns into an
  // error. path_ is declared before file_, so fail can already name the path.
  explicit Hdf5Reader(const std::string& path) : path_(path), file_(openFile(path), H5Fclose) {
    if (!file_.ok()) fail("cannot be read as an HDF5 file");
    // A file without a model attribute is read as the program model's.
    const std::string model = hasAttribute("model") ? text("model") : "program";
    const std::optional<LabModel> labModel = labModelNamed(model);
    if (!labModel) fail("its model " + quotedText(model) + " is neither program nor ode");
    settings_.model = *labModel;
    settings_.base = startUpInputs(settings_.model);
    if (!hasAttribute("axes")) fail("has no attribute \"axes\": it is not a sweep's file");
    // The order of the names in the attribute is the order of the grid's axes.
    for (const std::string& column : texts("axes")) {
      std::optional<SweepValue> value;
      for (int v = 0; v < kSweepValueCount; ++v) {
        if (column == infoOf(static_cast<SweepValue>(v)).column) value = static_cast<SweepValue>(v);
      }
      if (!value) fail("varies " + quotedText(column) + ", none of the ten values");
      settings_.grid.axes.push_back(axisOf(*value, column));
    }
    try {
      // Runs before any dataset is read, since gridPiece relies on the grid's number of points.
      checkGrid(settings_.grid);
    } catch (const SweepUsageError& error) {
      fail(error.what());
    }
    for (int v = 0; v < kSweepValueCount; ++v) {
      const auto value = static_cast<SweepValue>(v);
      // Overrides the start-up input only where the file has the attribute.
      if (hasAttribute(infoOf(value).column)) settings_.base[value] = number(infoOf(value).column);
    }
    SweepMeasures& m = settings_.measures;
    // One dataset stands for each measure. If another one of the same measure is absent, gridPiece
    // fails when readPoints asks for it.
    m.lyapunov = hasDataset("lyapunov");
    m.range = hasDataset("right_motion");
    m.period = hasDataset("period");
    m.spectrum = hasDataset("kaplan_yorke");
    m.section = hasDataset("section_start");
    if (hasAttribute("sections")) m.sections = static_cast<std::int64_t>(number("sections"));
    if (hasAttribute("section_phase")) m.sectionPhase = number("section_phase");
    named_ = hasAttribute("command_line");
    // Its grid datasets have a first dimension of the passes before the grid's.
    if (hasDataset("pass")) {
      fail(
          "holds the up and the down pass of --follow both, which plot does not read; "
          "sweep --plot draws them");
    }
  }

  const SweepSettings& settings() const override { return settings_; }
  bool named() const override { return true; }

  // Each block is complete before it goes to the sink, but earlier blocks have already been handed
  // over if a later one fails.
  void readPoints(const ResultSink& sink) override {
    const hsize_t points = static_cast<hsize_t>(settings_.grid.points());
    const SweepMeasures& m = settings_.measures;
    // Not reset between blocks, as the section rows of all points form one continuous list.
    std::int64_t nextRow = 0;  // of the section rows
    std::vector<double> rightAngles, leftAngles;
    hsize_t rowsFrom = 0;  // the rows held in rightAngles start here
    // The last block takes what is left: 10000 points come as 4096, 4096 and 1808.
    for (hsize_t first = 0; first < points; first += kPiece) {
      const hsize_t n = std::min(kPiece, points - first);
      std::vector<PointResult> block(n);
      const std::vector<double> overflowed = gridPiece("point_overflowed", first, n);
      std::vector<double> lyapunov, period, rightMin, rightMax, leftMin, leftMax, starts, counts;
      if (m.lyapunov) lyapunov = gridPiece("lyapunov", first, n);
      if (m.period) period = gridPiece("period", first, n);
      static const char* const kSpectrum[] = {"lyapunov1", "lyapunov2", "lyapunov3", "lyapunov4",
                                              "kaplan_yorke"};
      // Slots 0 to 3 hold the four exponents and slot 4 the Kaplan-Yorke value, in the order of
      // kSpectrum.
      std::vector<double> spectrum[5];
      if (m.spectrum) {
        for (int k = 0; k < 5; ++k) spectrum[k] = gridPiece(kSpectrum[k], first, n);
      }
      if (m.range) {
        rightMin = gridPiece("right_angle_min", first, n);
        rightMax = gridPiece("right_angle_max", first, n);
        leftMin = gridPiece("left_angle_min", first, n);
        leftMax = gridPiece("left_angle_max", first, n);
      }
      if (m.section) {
        starts = gridPiece("section_start", first, n);
        counts = gridPiece("section_count", first, n);
      }
      for (hsize_t i = 0; i < n; ++i) {
        PointResult& r = block[i];
        r.overflowed = overflowed[i] != 0;
        if (m.lyapunov) r.lyapunov = lyapunov[i];
        // An overflowed point keeps hasSpectrum as it was made, so its stored numbers are not
        // taken for a spectrum.
        if (m.spectrum && !r.overflowed) {
          r.hasSpectrum = true;
          for (int k = 0; k < 4; ++k) r.spectrum[k] = spectrum[k][i];
          r.kaplanYorke = spectrum[4][i];
        }
        // Turning a NaN or an infinity into an int is undefined in C++, so a period that is not
        // finite becomes 0.
        if (m.period) r.period = std::isfinite(period[i]) ? static_cast<int>(period[i]) : 0;
        if (m.range) {
          r.right = {rightMin[i], rightMax[i]};
          r.left = {leftMin[i], leftMax[i]};
        }
        if (!m.section) continue;
        // Each point's rows must begin where the previous point's ended, also when it has none:
        // counts 3, 0, 2 need starts 0, 3, 3. This lets the rows be read strictly forward.
        if (starts[i] != static_cast<double>(nextRow) || counts[i] < 0 || counts[i] > 1e6) {
          fail("its section rows of point " + std::to_string(first + i) + " are not in order");
        }
        for (std::int64_t k = 0; k < static_cast<std::int64_t>(counts[i]); ++k, ++nextRow) {
          const hsize_t row = static_cast<hsize_t>(nextRow);
          // Loads the next piece once the row lies past those held. Both vectors start empty, so
          // row 0 loads the first piece; if that holds 65536 rows, row 65536 loads the second.
          if (row >= rowsFrom + rightAngles.size()) {
            rowsFrom = row;
            rightAngles = rowPiece("section_right_angle", row);
            leftAngles = rowPiece("section_left_angle", row);
            // An empty piece means the dataset ended before the counts did. The lengths must agree
            // because one index is used for both vectors.
            if (rightAngles.empty() || leftAngles.size() != rightAngles.size()) {
              fail("has fewer section rows than its counts say");
            }
          }
          // Only the two angles are filled in; step, time and velocities are not read from the
          // file.
          SectionRow c;
          c.rightAngle = rightAngles[row - rowsFrom];
          c.leftAngle = leftAngles[row - rowsFrom];
          r.sections.push_back(c);
        }
      }
      sink(static_cast<std::int64_t>(first), block);
    }
  }

 private:
  static hid_t openFile(const std::string& path) {
    // Stops the library from printing its own error stack; the setting outlasts this call, so
    // later failures show only in return codes.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    // The result is positive for an HDF5 file, 0 for another kind and negative when the file
    // cannot be examined.
    if (H5Fis_hdf5(path.c_str()) <= 0) return -1;
    return H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  }

  [[noreturn]] void fail(const std::string& why) const {
    throw SweepReadError(quotedText(path_) + ": " + why);
  }

  // A negative result, a failed query, counts as absent just like 0.
  bool hasAttribute(const std::string& name) const {
    return H5Aexists(file_.get(), name.c_str()) > 0;
  }
  bool hasDataset(const char* name) const { return H5Lexists(file_.get(), name, H5P_DEFAULT) > 0; }

  // A numeric attribute of one value, as a double.
  double number(const std::string& name) const {
    // Each handle is opened only if the one before it is good, else it holds -1, so one check of
    // the last covers the chain.
    Hdf5Handle attribute(H5Aopen(file_.get(), name.c_str(), H5P_DEFAULT), H5Aclose);
    Hdf5Handle space(attribute.ok() ? H5Aget_space(attribute.get()) : -1, H5Sclose);
    double value = 0;
    // The size is checked before the read because the buffer is a single double; the library
    // converts the stored numeric type.
    if (!space.ok() || H5Sget_simple_extent_npoints(space.get()) != 1 ||
        H5Aread(attribute.get(), H5T_NATIVE_DOUBLE, &value) < 0) {
      fail("its attribute " + quotedText(name) + " is not one number");
    }
    return value;
  }

  // The fixed-length texts of a string attribute.
  std::vector<std::string> texts(const std::string& name) const {
    Hdf5Handle attribute(H5Aopen(file_.get(), name.c_str(), H5P_DEFAULT), H5Aclose);
    Hdf5Handle type(attribute.ok() ? H5Aget_type(attribute.get()) : -1, H5Tclose);
    Hdf5Handle space(attribute.ok() ? H5Aget_space(attribute.get()) : -1, H5Sclose);
    // Variable-length strings are refused: reading them would fill the buffer with pointers
    // instead of characters.
    if (!type.ok() || !space.ok() || H5Tget_class(type.get()) != H5T_STRING ||
        H5Tis_variable_str(type.get()) > 0) {
      fail("its attribute " + quotedText(name) + " is not a text");
    }
    const std::size_t size = H5Tget_size(type.get());
    const hssize_t count = H5Sget_simple_extent_npoints(space.get());
    // Checked before the buffer is made, which bounds it at 16 texts of 4096 bytes, 65536 in all.
    if (size == 0 || size > kLongestText || count < 1 || count > 16) {
      fail("its attribute " + quotedText(name) + " is not a short text");
    }
    std::vector<char> bytes(size * static_cast<std::size_t>(count));
    if (H5Aread(attribute.get(), type.get(), bytes.data()) < 0) {
      fail("its attribute " + quotedText(name) + " cannot be read");
    }
    std::vector<std::string> result;
    for (hssize_t i = 0; i < count; ++i) {
      const char* start = bytes.data() + static_cast<std::size_t>(i) * size;
      // The texts lie end to end, `size` bytes each, so with size 8 the third starts at byte 16. A
      // text that fills its slot may have no terminating zero, hence strnlen.
      result.emplace_back(start, strnlen(start, size));
    }
    return result;
  }
  // front() has an element to give, as texts fails on a count below 1.
  std::string text(const std::string& name) const { return texts(name).front(); }

  // An axis as the file names it: its --vary text when the file keeps it (a list's
  // values), else FROM, TO and COUNT.
  GridAxis axisOf(SweepValue value, const std::string& column) const {
    // The forms are tried in order: COLUMN_vary first, then COLUMN_list with the values in a
    // dataset, then the plain range.
    const std::string vary = column + "_vary";
    if (hasAttribute(vary)) {
      try {
        return parseVary(text(vary), settings_.model);
      } catch (const SweepUsageError& error) {
        fail(error.what());
      }
    }
    GridAxis axis;
    axis.value = value;
    axis.model = settings_.model;
    if (hasAttribute(column + "_list")) {
      // A list too long to repeat in an attribute: its values are its dataset's.
      const double count = number(column + "_count");
      // Written as a negated range so that NaN, which fails every comparison, is refused too. It
      // must come before the cast and the allocation that use the count.
      if (!(count >= 1 && count <= static_cast<double>(kMaxGridPoints))) {
        fail("its attribute " + quotedText(column + "_count") + " is no count of grid points");
      }
      axis.list = axisValues(column, static_cast<hsize_t>(count));
      // The list has at least one value here, so front and back exist; they give the axis its
      // ends.
      axis.count = static_cast<std::int64_t>(axis.list.size());
      axis.from = axis.list.front();
      axis.to = axis.list.back();
      return axis;
    }
    axis.from = number(column + "_from");
    axis.to = number(column + "_to");
    const double count = number(column + "_count");
    if (!(count >= 1 && count <= static_cast<double>(kMaxGridPoints))) {
      fail("its attribute " + quotedText(column + "_count") + " is no count of grid points");
    }
    // The cast drops any fraction of the stored count.
    axis.count = static_cast<std::int64_t>(count);
    return axis;
  }

  // The values of an axis's own dataset, `count` of them.
  std::vector<double> axisValues(const std::string& column, hsize_t count) const {
    Hdf5Handle dataset(H5Dopen2(file_.get(), column.c_str(), H5P_DEFAULT), H5Dclose);
    Hdf5Handle space(dataset.ok() ? H5Dget_space(dataset.get()) : -1, H5Sclose);
    // The size must match exactly, because H5S_ALL reads the whole dataset into a buffer of
    // `count` values.
    if (!space.ok() || H5Sget_simple_extent_ndims(space.get()) != 1 ||
        H5Sget_simple_extent_npoints(space.get()) != static_cast<hssize_t>(count)) {
      fail("its dataset " + quotedText(column) + " does not hold the axis's values");
    }
    std::vector<double> values(count);
    if (H5Dread(dataset.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) <
        0) {
      fail("its dataset " + quotedText(column) + " cannot be read");
    }
    return values;
  }

  // Points first ... first + n - 1 of a dataset over the grid, as doubles.
  std::vector<double> gridPiece(const char* name, hsize_t first, hsize_t n) const {
    // Opens the dataset anew for each piece, selects the wanted points in its file space and reads
    // them into one flat vector, where values[i] is point first + i.
    Hdf5Handle dataset(H5Dopen2(file_.get(), name, H5P_DEFAULT), H5Dclose);
    Hdf5Handle space(dataset.ok() ? H5Dget_space(dataset.get()) : -1, H5Sclose);
    // With as many elements as the grid has points, a flat index is a point's number.
    if (!space.ok() || H5Sget_simple_extent_npoints(space.get()) != settings_.grid.points()) {
      fail("its dataset " + quotedText(name) + " is not over the grid");
    }
    // Row-major points of a one- or two-dimensional grid: select them as a run of the
    // flattened dataset, row by row.
    const int rank = H5Sget_simple_extent_ndims(space.get());
    // At least one entry, so that the buffer exists even for a dataset of rank 0.
    std::vector<hsize_t> dims(static_cast<std::size_t>(std::max(rank, 1)));
    H5Sget_simple_extent_dims(space.get(), dims.data(), nullptr);
    const hsize_t width = rank == 2 ? dims[1] : 1;
    H5S_seloper_t op = H5S_SELECT_SET;
    // Cuts the run at row ends. With width 10, first 7 and n 15 it takes 3 points from row 0, 10
    // from row 1 and 2 from row 2. A one-dimensional dataset takes all n in one pass.
    for (hsize_t at = first; at < first + n;) {
      const hsize_t row = at / width, column = at % width;
      const hsize_t take = rank == 2 ? std::min(width - column, first + n - at) : n;
      hsize_t start[2] = {rank == 2 ? row : at, column};
      hsize_t size[2] = {rank == 2 ? 1 : take, take};
      if (H5Sselect_hyperslab(space.get(), op, start, nullptr, size, nullptr) < 0) {
        fail("its dataset " + quotedText(name) + " cannot be read");
      }
      // The first selection replaced the default one, which is the whole dataset; the following
      // ones are added to it.
      op = H5S_SELECT_OR;
      at += take;
    }
    std::vector<double> values(n);
    // The library fills this flat space in the row-major order of the selection, which is the
    // order of the points.
    Hdf5Handle memory(H5Screate_simple(1, &n, nullptr), H5Sclose);
    if (!memory.ok() || H5Dread(dataset.get(), H5T_NATIVE_DOUBLE, memory.get(), space.get(),
                                H5P_DEFAULT, values.data()) < 0) {
      fail("its dataset " + quotedText(name) + " cannot be read");
    }
    return values;
  }

  // Up to kRowPiece section rows from `first` of a row dataset.
  std::vector<double> rowPiece(const char* name, hsize_t first) const {
    // Returns an empty vector when `first` lies at or past the end, and leaves it to readPoints to
    // report that.
    Hdf5Handle dataset(H5Dopen2(file_.get(), name, H5P_DEFAULT), H5Dclose);
    Hdf5Handle space(dataset.ok() ? H5Dget_space(dataset.get()) : -1, H5Sclose);
    if (!space.ok() || H5Sget_simple_extent_ndims(space.get()) != 1) {
      fail("its dataset " + quotedText(name) + " is not a list of rows");
    }
    hsize_t rows = 0;
    H5Sget_simple_extent_dims(space.get(), &rows, nullptr);
    if (first >= rows) return {};
    // Of 70000 rows, the piece from 65536 holds the remaining 4464.
    hsize_t n = std::min(kRowPiece, rows - first);
    std::vector<double> values(n);
    Hdf5Handle memory(H5Screate_simple(1, &n, nullptr), H5Sclose);
    if (!memory.ok() ||
        H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, &first, nullptr, &n, nullptr) < 0 ||
        H5Dread(dataset.get(), H5T_NATIVE_DOUBLE, memory.get(), space.get(), H5P_DEFAULT,
                values.data()) < 0) {
      fail("its dataset " + quotedText(name) + " cannot be read");
    }
    return values;
  }

  std::string path_;
  Hdf5Handle file_;
  bool named_ = false;
  SweepSettings settings_;
};

}  // namespace

// The constructor does all the checks of attributes, so a file that is no sweep's throws here,
// before any points are asked for.
std::unique_ptr<SweepFileReader> openSweepHdf5(const std::string& path) {
  return std::make_unique<Hdf5Reader>(path);
}

}  // namespace pendula::lab

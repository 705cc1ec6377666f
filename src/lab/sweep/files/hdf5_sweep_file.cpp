// Writing a sweep's HDF5 file with the HDF5 C library.
#include "lab/sweep/files/hdf5_sweep_file.h"

#include <hdf5.h>
#include <hdf5_hl.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "lab/hdf5/hdf5_objects.h"
#include "lab/sweep/files/sweep_header.h"
#include "lab/sweep/files/sweep_output.h"
#include "services/files/atomic_output.h"

namespace pendula::lab {

namespace {

class Hdf5SweepFile : public SweepWriter {
 public:
  Hdf5SweepFile(const std::string& path, const SweepSettings& settings)
      : path_(path),
        settings_(settings),
        ode_(settings.model == LabModel::Ode),
        columns_(measureColumns(settings.measures, settings.model)) {
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);  // failures become one line of ours
    if (const int error = out_.open(path)) {
      throw SweepFileError("cannot write " + quotedText(path) + ": " + std::strerror(error));
    }
    if (out_.isDirect()) {
      out_.abandon();
      throw SweepFileError("cannot write " + quotedText(path) +
                           ": an HDF5 file must be a regular file");
    }
    file_ = H5Fcreate(out_.temporaryPath().c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    check(file_ >= 0);
    try {
      writeRootAttributes();
      for (const MeasureColumn& column : columns_) datasets_.push_back(createDataset(column));
      overflowed_ = createGridDataset("point_overflowed", H5T_STD_U8LE);
      if (settings.measures.section) {
        sectionStart_ = createGridDataset("section_start", H5T_STD_I64LE);
        sectionCount_ = createGridDataset("section_count", H5T_STD_I64LE);
        for (std::size_t k = 0; k < std::size(kSectionColumns); ++k) {
          sectionData_[k] =
              createRowDataset(kSectionColumns[k], k == 0 ? H5T_STD_I64LE : valueType());
        }
      }
      if (settings.fileFormat >= kNamedFileFormat) nameTheRun();
    } catch (...) {
      closeAll();  // the destructor does not run for an unfinished object
      throw;
    }
  }

  ~Hdf5SweepFile() override { closeAll(); }

  void write(std::int64_t first, std::span<const PointResult> results) override {
    writeColumns(first, results);
    const hsize_t count = results.size();
    std::vector<std::uint8_t> overflowed(count);
    std::vector<std::int64_t> starts(count), counts(count);
    for (std::size_t i = 0; i < count; ++i) {
      overflowed[i] = results[i].overflowed ? 1 : 0;
      starts[i] = sectionRows_;
      counts[i] = static_cast<std::int64_t>(results[i].sections.size());
      sectionRows_ += counts[i];
      for (const SectionRow& c : results[i].sections) pending_.push_back(c);
      while (pending_.size() >= kSectionChunk) flushSections(kSectionChunk);
    }
    writeGridValues(overflowed_, first, count, H5T_NATIVE_UINT8, overflowed.data());
    if (settings_.measures.section) {
      writeGridValues(sectionStart_, first, count, H5T_NATIVE_INT64, starts.data());
      writeGridValues(sectionCount_, first, count, H5T_NATIVE_INT64, counts.data());
    }
  }

  void writeColumns(std::int64_t first, std::span<const PointResult> results) {
    std::vector<double> doubles(results.size());
    std::vector<float> floats(results.size());
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      const bool isDouble = columns_[c].kind == ColumnKind::Double;
      for (std::size_t i = 0; i < results.size(); ++i) {
        const double value = results[i].overflowed ? std::numeric_limits<double>::quiet_NaN()
                                                   : columns_[c].value(results[i]);
        if (isDouble) {
          doubles[i] = value;
        } else {
          floats[i] = static_cast<float>(value);
        }
      }
      const hsize_t count = results.size();
      Hdf5Handle memory(H5Screate_simple(1, &count, nullptr), H5Sclose);
      Hdf5Handle space(H5Dget_space(datasets_[c]), H5Sclose);
      check(memory.ok() && space.ok() && selectRange(space.get(), first, count));
      const herr_t status = isDouble ? H5Dwrite(datasets_[c], H5T_NATIVE_DOUBLE, memory.get(),
                                                space.get(), H5P_DEFAULT, doubles.data())
                                     : H5Dwrite(datasets_[c], H5T_NATIVE_FLOAT, memory.get(),
                                                space.get(), H5P_DEFAULT, floats.data());
      check(status >= 0);
    }
  }

  void finish(const SweepSummary& summary) override {
    flushSections(pending_.size());
    const std::int64_t counts[2] = {summary.points, summary.overflowed};
    const char* names[2] = {"points", "overflowed"};
    for (int i = 0; i < 2; ++i) {
      writeAttribute(file_, names[i], H5T_NATIVE_INT64, H5T_STD_I64LE, 1, &counts[i]);
    }
    closeDatasets();
    const herr_t closed = H5Fclose(file_);
    file_ = -1;
    check(closed >= 0);
    if (const int error = out_.sync()) {
      throw SweepFileError("cannot write " + quotedText(path_) + ": " + std::strerror(error));
    }
  }

  std::string finishedPath() const override { return out_.temporaryPath(); }

  void commit() override {
    if (const int error = out_.commit()) {
      throw SweepFileError("cannot write " + quotedText(path_) + ": " + std::strerror(error));
    }
  }

 private:
  void closeAll() {
    closeDatasets();
    if (file_ >= 0) H5Fclose(file_);
    file_ = -1;
  }

  void closeDatasets() {
    for (const hid_t dataset : datasets_) H5Dclose(dataset);
    datasets_.clear();
    for (hid_t* dataset : {&overflowed_, &sectionStart_, &sectionCount_}) {
      if (*dataset >= 0) H5Dclose(*dataset);
      *dataset = -1;
    }
    for (hid_t& dataset : sectionData_) {
      if (dataset >= 0) H5Dclose(dataset);
      dataset = -1;
    }
  }

  void check(bool ok) {
    if (!ok) {
      throw SweepFileError("cannot write " + quotedText(path_) + ": the HDF5 library failed");
    }
  }

  // The grid's axes, after a first dimension of the two passes of a sweep followed both
  // ways.
  std::vector<hsize_t> shape() const {
    std::vector<hsize_t> dims;
    if (settings_.passes() == 2) dims.push_back(2);
    for (const GridAxis& axis : settings_.grid.axes) dims.push_back(axis.count);
    return dims;
  }

  // Selects the grid points first ... first + count - 1 of the row-major file space: the
  // rest of a first row, whole rows (within one pass), and the start of a last row.
  bool selectRange(hid_t space, std::int64_t first, hsize_t count) {
    const std::vector<hsize_t> dims = shape();
    const std::size_t rank = dims.size();
    if (rank == 1) {
      const hsize_t start = first, n = count;
      return H5Sselect_hyperslab(space, H5S_SELECT_SET, &start, nullptr, &n, nullptr) >= 0;
    }
    const hsize_t width = dims[rank - 1];
    hsize_t at = first;
    const hsize_t end = first + count;
    H5S_seloper_t op = H5S_SELECT_SET;
    while (at < end) {
      std::vector<hsize_t> start(rank), size(rank, 1);
      hsize_t row = at / width;
      for (std::size_t k = rank - 1; k-- > 0;) {
        start[k] = row % dims[k];
        row /= dims[k];
      }
      const hsize_t column = at % width;
      start[rank - 1] = column;
      size[rank - 1] = std::min(width - column, end - at);
      if (column == 0 && end - at >= width) {
        size[rank - 2] = std::min((end - at) / width, dims[rank - 2] - start[rank - 2]);
        size[rank - 1] = width;
      }
      if (H5Sselect_hyperslab(space, op, start.data(), nullptr, size.data(), nullptr) < 0) {
        return false;
      }
      op = H5S_SELECT_OR;
      at += size[rank - 2] * size[rank - 1];
    }
    return true;
  }

  // An attribute of `count` values, as a list.
  void writeAttribute(hid_t owner, const char* name, hid_t memoryType, hid_t fileType,
                      hsize_t count, const void* data) {
    check(writeHdf5Attribute(owner, name, memoryType, fileType, AttributeShape::List, count, data));
  }

  void writeRootAttributes() {
    // The varied values' names, as fixed-length strings.
    const std::vector<GridAxis>& axes = settings_.grid.axes;
    std::size_t longest = 1;
    for (const GridAxis& axis : axes)
      longest = std::max(longest, std::strlen(infoOf(axis.value).column));
    std::vector<char> names(axes.size() * longest, '\0');
    for (std::size_t k = 0; k < axes.size(); ++k) {
      std::memcpy(&names[k * longest], infoOf(axes[k].value).column,
                  std::strlen(infoOf(axes[k].value).column));
    }
    Hdf5Handle text(fixedTextType(longest), H5Tclose);
    check(text.ok());
    const hsize_t axisCount = axes.size();
    writeAttribute(file_, "axes", text.get(), text.get(), axisCount, names.data());

    for (int v = 0; v < kSweepValueCount; ++v) {
      const auto value = static_cast<SweepValue>(v);
      const std::string name = infoOf(value).column;
      const GridAxis* varied = nullptr;
      for (const GridAxis& axis : axes) varied = axis.value == value ? &axis : varied;
      if (varied == nullptr) {
        writeValueAttribute(name.c_str(), settings_.base[value]);
        continue;
      }
      writeAttribute(file_, (name + "_from").c_str(), H5T_NATIVE_DOUBLE, H5T_IEEE_F64LE, 1,
                     &varied->from);
      writeAttribute(file_, (name + "_to").c_str(), H5T_NATIVE_DOUBLE, H5T_IEEE_F64LE, 1,
                     &varied->to);
      writeAttribute(file_, (name + "_count").c_str(), H5T_NATIVE_INT64, H5T_STD_I64LE, 1,
                     &varied->count);
      writeAxisValues(name, *varied);
    }
    const std::int64_t counts[3] = {settings_.ignore, settings_.store, settings_.measures.sections};
    const char* countNames[3] = {"ignore", "store", "sections"};
    for (int i = 0; i < 3; ++i) {
      writeAttribute(file_, countNames[i], H5T_NATIVE_INT64, H5T_STD_I64LE, 1, &counts[i]);
    }
    if (settings_.measures.needsSection()) {
      writeValueAttribute("section_phase", settings_.measures.sectionPhase);
    }
    if (ode_) {
      // A file of the program model has no model attribute: it came before the ode model.
      const char model[] = "ode";
      Hdf5Handle text(fixedTextType(sizeof model - 1), H5Tclose);
      check(text.ok());
      writeAttribute(file_, "model", text.get(), text.get(), 1, model);
    }
  }

  // A text attribute of `owner`, fixed-length as "axes" is.
  void writeText(hid_t owner, const char* name, const std::string& value) {
    check(writeHdf5Text(owner, name, value, AttributeShape::List));
  }

  // What the run was and what its numbers mean, for the readers that label axes: the
  // program, its canonical command line, the model, each axis's --vary text, a unit on
  // every dataset, and the grid values as dimension scales of the grid's datasets. All
  // of it is made before the first point is written, so the bytes do not depend on how
  // the grid was shared out.
  void nameTheRun() {
    writeText(file_, "program", "pendula " + settings_.version);
    writeText(file_, "command_line", sweepCanonicalCommand(settings_, kLongestAttributeText));
    writeText(file_, "integrator", sweepRunFacts(settings_)[2].value);
    if (!ode_) writeText(file_, "model", "program");
    for (const GridAxis& axis : settings_.grid.axes) {
      // A list's values are those of its dataset, which the attribute says; a long list
      // is not repeated in an attribute's text (at most 64 KiB).
      const std::string column = infoOf(axis.value).column;
      const std::string vary = varyTextOf(axis);
      if (vary.size() <= kLongestAttributeText) writeText(file_, (column + "_vary").c_str(), vary);
      if (!axis.even()) {
        const std::int64_t listed = 1;
        writeAttribute(file_, (column + "_list").c_str(), H5T_NATIVE_INT64, H5T_STD_I64LE, 1,
                       &listed);
      }
    }
    std::vector<hid_t> grid = datasets_;
    grid.push_back(overflowed_);
    if (settings_.measures.section) {
      grid.push_back(sectionStart_);
      grid.push_back(sectionCount_);
    }
    // Followed both ways, the first dimension is the pass: 0 up, 1 down.
    const unsigned passDimensions = settings_.passes() == 2 ? 1 : 0;
    if (passDimensions == 1) {
      const hsize_t two = 2;
      const std::uint8_t passes[2] = {0, 1};
      Hdf5Handle space(H5Screate_simple(1, &two, nullptr), H5Sclose);
      Hdf5Handle properties(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
      check(space.ok() && properties.ok() && H5Pset_obj_track_times(properties.get(), false) >= 0);
      Hdf5Handle scale(H5Dcreate2(file_, "pass", H5T_STD_U8LE, space.get(), H5P_DEFAULT,
                                  properties.get(), H5P_DEFAULT),
                       H5Dclose);
      check(scale.ok() &&
            H5Dwrite(scale.get(), H5T_NATIVE_UINT8, H5S_ALL, H5S_ALL, H5P_DEFAULT, passes) >= 0 &&
            H5DSset_scale(scale.get(), "pass") >= 0);
      writeText(scale.get(), "units", "0 up, 1 down");
      for (const hid_t dataset : grid) check(H5DSattach_scale(dataset, scale.get(), 0) >= 0);
    }
    for (std::size_t k = 0; k < settings_.grid.axes.size(); ++k) {
      const char* name = infoOf(settings_.grid.axes[k].value).column;
      Hdf5Handle scale(H5Dopen2(file_, name, H5P_DEFAULT), H5Dclose);
      check(scale.ok() && H5DSset_scale(scale.get(), name) >= 0);
      writeText(scale.get(), "units", unitOf(settings_.grid.axes[k].value));
      for (const hid_t dataset : grid) {
        check(H5DSattach_scale(dataset, scale.get(), static_cast<unsigned>(k) + passDimensions) >=
              0);
      }
    }
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      const std::string& name = columns_[c].name;
      writeText(datasets_[c], "units",
                name.starts_with("lyapunov")             ? "1/time"
                : name == "kaplan_yorke"                 ? "dimensions (no unit)"
                : name == "period"                       ? "drive periods (0: none found)"
                : columns_[c].kind == ColumnKind::Motion ? "0 oscillating, 1 rotating"
                                                         : "rad");
    }
    writeText(overflowed_, "units", "1 where the run overflowed");
    if (settings_.measures.section) {
      const char* units[] = {"steps", "time", "rad", "rad/time", "rad", "rad/time"};
      for (std::size_t k = 0; k < std::size(kSectionColumns); ++k) {
        writeText(sectionData_[k], "units", units[k]);
      }
    }
  }

  static const char* unitOf(SweepValue value) {
    switch (value) {
      case SweepValue::RightFriction:
      case SweepValue::LeftFriction:
        return "1/time";
      case SweepValue::DriveAmplitude:
        return "rad/time^2";
      case SweepValue::DriveFrequency:
        return "rad/time";
      case SweepValue::Coupling:
        return "1/time^2";
      case SweepValue::StepSize:
        return "time";
      case SweepValue::RightAngle:
      case SweepValue::LeftAngle:
        return "rad";
      case SweepValue::RightVelocity:
      case SweepValue::LeftVelocity:
        break;
    }
    return "rad/time";
  }

  // The file type of the model's values: float in the program model, double in the ode
  // model.
  hid_t valueType() const { return ode_ ? H5T_IEEE_F64LE : H5T_IEEE_F32LE; }

  // A value of the model as an attribute of the file.
  void writeValueAttribute(const char* name, double value) {
    if (ode_) {
      writeAttribute(file_, name, H5T_NATIVE_DOUBLE, H5T_IEEE_F64LE, 1, &value);
      return;
    }
    const float stored = static_cast<float>(value);
    writeAttribute(file_, name, H5T_NATIVE_FLOAT, H5T_IEEE_F32LE, 1, &stored);
  }

  // The grid values of a varied value as a dataset of its own: an axis may hold far more
  // values than an attribute can.
  void writeAxisValues(const std::string& name, const GridAxis& axis) {
    const hsize_t count = axis.count;
    Hdf5Handle space(H5Screate_simple(1, &count, nullptr), H5Sclose);
    Hdf5Handle properties(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    check(space.ok() && properties.ok() && H5Pset_obj_track_times(properties.get(), false) >= 0);
    Hdf5Handle dataset(H5Dcreate2(file_, name.c_str(), valueType(), space.get(), H5P_DEFAULT,
                                  properties.get(), H5P_DEFAULT),
                       H5Dclose);
    check(dataset.ok());
    constexpr hsize_t kPiece = 1 << 20;
    std::vector<float> floats;
    std::vector<double> doubles;
    for (hsize_t start = 0; start < count; start += kPiece) {
      const hsize_t n = std::min(kPiece, count - start);
      floats.resize(n);
      doubles.resize(n);
      for (hsize_t i = 0; i < n; ++i) {
        doubles[i] = axis.at(static_cast<std::int64_t>(start + i));
        floats[i] = static_cast<float>(doubles[i]);
      }
      Hdf5Handle memory(H5Screate_simple(1, &n, nullptr), H5Sclose);
      check(memory.ok() &&
            H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, &start, nullptr, &n, nullptr) >= 0 &&
            H5Dwrite(dataset.get(), ode_ ? H5T_NATIVE_DOUBLE : H5T_NATIVE_FLOAT, memory.get(),
                     space.get(), H5P_DEFAULT,
                     ode_ ? static_cast<const void*>(doubles.data()) : floats.data()) >= 0);
    }
  }

  // The creation properties of a dataset over the grid's shape. No modification times:
  // the same inputs give the same bytes. Its storage is taken at creation, in the order
  // the datasets are made: taken at its first write instead, it would fall among the row
  // datasets' chunks wherever the first block's rows end, and the file's layout would
  // depend on how the grid was shared out.
  static bool gridStorage(hid_t properties) {
    return H5Pset_obj_track_times(properties, false) >= 0 &&
           H5Pset_alloc_time(properties, H5D_ALLOC_TIME_EARLY) >= 0;
  }

  hid_t createDataset(const MeasureColumn& column) {
    const std::vector<hsize_t> dims = shape();
    Hdf5Handle space(H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr),
                     H5Sclose);
    Hdf5Handle properties(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    check(space.ok() && properties.ok() && gridStorage(properties.get()));
    const bool isDouble = column.kind == ColumnKind::Double;
    const double nanDouble = std::numeric_limits<double>::quiet_NaN();
    const float nanFloat = std::numeric_limits<float>::quiet_NaN();
    check(H5Pset_fill_value(properties.get(), isDouble ? H5T_NATIVE_DOUBLE : H5T_NATIVE_FLOAT,
                            isDouble ? static_cast<const void*>(&nanDouble) : &nanFloat) >= 0);
    const hid_t dataset =
        H5Dcreate2(file_, column.name.c_str(), isDouble ? H5T_IEEE_F64LE : H5T_IEEE_F32LE,
                   space.get(), H5P_DEFAULT, properties.get(), H5P_DEFAULT);
    check(dataset >= 0);
    return dataset;
  }

  // A dataset over the grid's shape without a fill value: every point is written.
  hid_t createGridDataset(const char* name, hid_t type) {
    const std::vector<hsize_t> dims = shape();
    Hdf5Handle space(H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr),
                     H5Sclose);
    Hdf5Handle properties(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    check(space.ok() && properties.ok() && gridStorage(properties.get()));
    const hid_t dataset =
        H5Dcreate2(file_, name, type, space.get(), H5P_DEFAULT, properties.get(), H5P_DEFAULT);
    check(dataset >= 0);
    return dataset;
  }

  // A one-dimensional dataset that grows by whole chunks as section points arrive.
  hid_t createRowDataset(const char* name, hid_t type) {
    const hsize_t none = 0, unlimited = H5S_UNLIMITED, chunk = kSectionChunk;
    Hdf5Handle space(H5Screate_simple(1, &none, &unlimited), H5Sclose);
    Hdf5Handle properties(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    check(space.ok() && properties.ok() && H5Pset_obj_track_times(properties.get(), false) >= 0 &&
          H5Pset_chunk(properties.get(), 1, &chunk) >= 0);
    const hid_t dataset =
        H5Dcreate2(file_, name, type, space.get(), H5P_DEFAULT, properties.get(), H5P_DEFAULT);
    check(dataset >= 0);
    return dataset;
  }

  void writeGridValues(hid_t dataset, std::int64_t first, hsize_t count, hid_t memoryType,
                       const void* values) {
    Hdf5Handle memory(H5Screate_simple(1, &count, nullptr), H5Sclose);
    Hdf5Handle space(H5Dget_space(dataset), H5Sclose);
    check(memory.ok() && space.ok() && selectRange(space.get(), first, count));
    check(H5Dwrite(dataset, memoryType, memory.get(), space.get(), H5P_DEFAULT, values) >= 0);
  }

  // Appends the first `rows` pending section points to the row datasets. The rows go
  // out in whole chunks whatever the blocks are, so the file's bytes do not depend on
  // how the grid was shared out.
  void flushSections(std::size_t rows) {
    if (rows == 0 || !settings_.measures.section) return;
    const hsize_t start = written_, n = rows, size = written_ + rows;
    Hdf5Handle memory(H5Screate_simple(1, &n, nullptr), H5Sclose);
    check(memory.ok());
    // The columns after the step, in the order of kSectionColumns.
    constexpr double SectionRow::*kValues[] = {&SectionRow::time, &SectionRow::rightAngle,
                                               &SectionRow::rightVelocity, &SectionRow::leftAngle,
                                               &SectionRow::leftVelocity};
    static_assert(std::size(kValues) + 1 == std::size(kSectionColumns));
    std::vector<std::int64_t> steps(rows);
    std::vector<float> floats(rows);
    std::vector<double> doubles(rows);
    for (std::size_t k = 0; k < std::size(kSectionColumns); ++k) {
      check(H5Dset_extent(sectionData_[k], &size) >= 0);
      Hdf5Handle space(H5Dget_space(sectionData_[k]), H5Sclose);
      check(space.ok() &&
            H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, &start, nullptr, &n, nullptr) >= 0);
      herr_t written;
      if (k == 0) {
        for (std::size_t i = 0; i < rows; ++i) steps[i] = pending_[i].step;
        written = H5Dwrite(sectionData_[k], H5T_NATIVE_INT64, memory.get(), space.get(),
                           H5P_DEFAULT, steps.data());
      } else {
        for (std::size_t i = 0; i < rows; ++i) {
          doubles[i] = pending_[i].*kValues[k - 1];
          floats[i] = static_cast<float>(doubles[i]);
        }
        written = H5Dwrite(sectionData_[k], ode_ ? H5T_NATIVE_DOUBLE : H5T_NATIVE_FLOAT,
                           memory.get(), space.get(), H5P_DEFAULT,
                           ode_ ? static_cast<const void*>(doubles.data()) : floats.data());
      }
      check(written >= 0);
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(rows));
    written_ += rows;
  }

  static constexpr std::size_t kSectionChunk = 65536;
  static constexpr std::size_t kLongestAttributeText = 16384;

  std::string path_;
  SweepSettings settings_;
  bool ode_;
  std::vector<MeasureColumn> columns_;
  AtomicOutput out_;
  hid_t file_ = -1;
  std::vector<hid_t> datasets_;
  hid_t overflowed_ = -1;
  hid_t sectionStart_ = -1;
  hid_t sectionCount_ = -1;
  hid_t sectionData_[std::size(kSectionColumns)] = {-1, -1, -1, -1, -1, -1};
  std::int64_t sectionRows_ = 0;  // section points handed to the file so far
  hsize_t written_ = 0;           // of them in the row datasets
  std::vector<SectionRow> pending_;
};

}  // namespace

std::unique_ptr<SweepWriter> openHdf5SweepFile(const std::string& path,
                                               const SweepSettings& settings) {
  return std::make_unique<Hdf5SweepFile>(path, settings);
}

}  // namespace pendula::lab

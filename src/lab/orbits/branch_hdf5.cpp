// Writing a continued branch's HDF5 file with the HDF5 C library, and reading it back.
#include "lab/orbits/branch_hdf5.h"

#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "lab/base/lab_errors.h"
#include "lab/hdf5/hdf5_objects.h"
#include "lab/orbits/branch_csv.h"
#include "services/files/atomic_output.h"

namespace pendula::lab {

namespace {

struct LibraryFailed : std::runtime_error {
  LibraryFailed() : std::runtime_error("the HDF5 library failed") {}
};

void check(bool ok) {
  if (!ok) throw LibraryFailed();
}

std::string underscored(std::string name) {
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

const char* unitOf(OrbitParameter parameter) {
  switch (parameter) {
    case OrbitParameter::RightFriction:
    case OrbitParameter::LeftFriction:
      return "1/time";
    case OrbitParameter::DriveAmplitude:
      return "rad/time^2";
    case OrbitParameter::DriveFrequency:
      return "rad/time";
    case OrbitParameter::Coupling:
      break;
  }
  return "1/time^2";
}

void writeText(hid_t owner, const char* name, const std::string& value) {
  check(writeHdf5Text(owner, name, value, AttributeShape::Scalar));
}

void writeDouble(hid_t owner, const char* name, double value) {
  check(writeHdf5Attribute(owner, name, H5T_NATIVE_DOUBLE, H5T_IEEE_F64LE, AttributeShape::Scalar,
                           1, &value));
}

// One column as a dataset of `count` rows, stored as `fileType`, with its unit.
void writeColumn(hid_t file, const std::string& name, hid_t fileType, hid_t memoryType,
                 const void* values, hsize_t count, const std::string& units) {
  Hdf5Handle space(H5Screate_simple(1, &count, nullptr), H5Sclose);
  Hdf5Handle properties(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
  check(space.ok() && properties.ok() && H5Pset_obj_track_times(properties.get(), false) >= 0);
  Hdf5Handle dataset(H5Dcreate2(file, name.c_str(), fileType, space.get(), H5P_DEFAULT,
                                properties.get(), H5P_DEFAULT),
                     H5Dclose);
  check(dataset.ok());
  if (count > 0) {
    check(H5Dwrite(dataset.get(), memoryType, H5S_ALL, H5S_ALL, H5P_DEFAULT, values) >= 0);
  }
  writeText(dataset.get(), "units", units);
}

void writeContents(hid_t file, const ContinuationSettings& settings,
                   const ContinuationOutcome& outcome) {
  writeText(file, "program", "pendula " PENDULA_VERSION);
  writeText(file, "model", "ode");
  writeText(file, "parameter", orbitParameterName(settings.parameter));
  writeDouble(file, "from", settings.from);
  writeDouble(file, "to", settings.to);
  for (const auto& [parameter, value] : fixedParameters(settings)) {
    writeDouble(file, underscored(orbitParameterName(parameter)).c_str(), value);
  }
  writeDouble(file, "section_phase", settings.search.phase);

  // The rows as the CSV has them: each section point of a point's cycle, the followed one
  // first.
  std::vector<std::int64_t> branch, period, cycle, bifurcation;
  std::vector<std::uint8_t> stable;
  std::vector<double> parameter;
  std::vector<double> state[4], multiplier[8];
  for (const BranchPoint& point : outcome.points) {
    for (std::size_t c = 0; c <= point.cycle.size(); ++c) {
      const MapState& at = c == 0 ? point.state : point.cycle[c - 1];
      branch.push_back(point.branch);
      period.push_back(point.period);
      cycle.push_back(static_cast<std::int64_t>(c));
      parameter.push_back(point.parameter);
      for (int k = 0; k < 4; ++k) state[k].push_back(at[k]);
      stable.push_back(point.stable() ? 1 : 0);
      bifurcation.push_back(bifurcationCode(point.bifurcation));
      for (int k = 0; k < 4; ++k) {
        multiplier[2 * k].push_back(point.multipliers[k].real());
        multiplier[2 * k + 1].push_back(point.multipliers[k].imag());
      }
    }
  }
  const hsize_t rows = branch.size();
  const auto integers = [&](const char* name, const std::vector<std::int64_t>& values,
                            const std::string& units) {
    writeColumn(file, name, H5T_STD_I64LE, H5T_NATIVE_INT64, values.data(), rows, units);
  };
  const auto doubles = [&](const std::string& name, const std::vector<double>& values,
                           const std::string& units) {
    writeColumn(file, name, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, values.data(), rows, units);
  };
  integers("branch", branch, "0 for the first branch, then each switched to");
  integers("period", period, "drive periods");
  integers("cycle", cycle, "the section point of the orbit's cycle, 0 to period - 1");
  doubles("parameter", parameter, unitOf(settings.parameter));
  const char* stateNames[4] = {"right_angle", "right_velocity", "left_angle", "left_velocity"};
  for (int k = 0; k < 4; ++k) doubles(stateNames[k], state[k], k % 2 == 0 ? "rad" : "rad/time");
  writeColumn(file, "stable", H5T_STD_U8LE, H5T_NATIVE_UINT8, stable.data(), rows,
              "1 when every multiplier lies inside the unit circle");
  integers("bifurcation", bifurcation,
           "0 none, 1 fold, 2 branch point, 3 period doubling, 4 torus");
  for (int k = 0; k < 8; ++k) {
    const std::string name =
        "multiplier" + std::to_string(k / 2 + 1) + (k % 2 == 0 ? "_real" : "_imag");
    doubles(name, multiplier[k], "no unit");
  }
}

// At most this many rows are read: far more than a continuation writes.
constexpr hssize_t kMostRows = 10'000'000;

std::runtime_error unreadable(const std::string& path, const std::string& why) {
  return std::runtime_error(path + ": " + why + ": not a branch of pendula continue");
}

// The text of a root attribute of one fixed-length string.
std::string rootText(hid_t file, const std::string& path, const char* name) {
  const auto refuse = [&] { return unreadable(path, std::string("no text attribute ") + name); };
  if (H5Aexists(file, name) <= 0) throw refuse();
  Hdf5Handle attribute(H5Aopen(file, name, H5P_DEFAULT), H5Aclose);
  Hdf5Handle type(attribute.ok() ? H5Aget_type(attribute.get()) : -1, H5Tclose);
  Hdf5Handle space(attribute.ok() ? H5Aget_space(attribute.get()) : -1, H5Sclose);
  if (!type.ok() || !space.ok() || H5Tget_class(type.get()) != H5T_STRING ||
      H5Tis_variable_str(type.get()) > 0 || H5Sget_simple_extent_npoints(space.get()) != 1) {
    throw refuse();
  }
  const std::size_t size = H5Tget_size(type.get());
  if (size == 0 || size > 256) throw refuse();
  std::string bytes(size, '\0');
  if (H5Aread(attribute.get(), type.get(), bytes.data()) < 0) throw refuse();
  return bytes.substr(0, bytes.find('\0'));
}

// A one-dimensional dataset of `rows` values (any number of them when `rows` is
// negative), as doubles.
std::vector<double> column(hid_t file, const std::string& path, const char* name, hssize_t rows) {
  const auto refuse = [&](const char* why) {
    return unreadable(path, std::string("its dataset ") + name + " " + why);
  };
  if (H5Lexists(file, name, H5P_DEFAULT) <= 0) throw refuse("is missing");
  Hdf5Handle dataset(H5Dopen2(file, name, H5P_DEFAULT), H5Dclose);
  Hdf5Handle space(dataset.ok() ? H5Dget_space(dataset.get()) : -1, H5Sclose);
  if (!space.ok() || H5Sget_simple_extent_ndims(space.get()) != 1) throw refuse("is no column");
  const hssize_t count = H5Sget_simple_extent_npoints(space.get());
  if (count < 0 || count > kMostRows) throw refuse("holds too many rows");
  if (rows >= 0 && count != rows) throw refuse("has another length than branch");
  std::vector<double> values(static_cast<std::size_t>(count));
  if (count > 0 &&
      H5Dread(dataset.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0) {
    throw refuse("cannot be read");
  }
  return values;
}

// A whole number of the range of an int, else nothing.
std::optional<int> whole(double value) {
  if (!(value >= -2147483648.0 && value <= 2147483647.0) || value != std::floor(value)) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

}  // namespace

BranchFile readBranchHdf5(const std::string& path) {
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);  // failures become one line of ours
  if (H5Fis_hdf5(path.c_str()) <= 0)
    throw std::runtime_error(path + ": cannot be read as an HDF5 file");
  Hdf5Handle file(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
  if (!file.ok()) throw std::runtime_error(path + ": cannot be read as an HDF5 file");
  BranchFile branch;
  branch.parameter = rootText(file.get(), path, "parameter");
  const std::vector<double> branches = column(file.get(), path, "branch", -1);
  const auto rows = static_cast<hssize_t>(branches.size());
  const std::vector<double> periods = column(file.get(), path, "period", rows);
  const std::vector<double> cycles = column(file.get(), path, "cycle", rows);
  const std::vector<double> parameters = column(file.get(), path, "parameter", rows);
  const std::vector<double> rights = column(file.get(), path, "right_angle", rows);
  const std::vector<double> lefts = column(file.get(), path, "left_angle", rows);
  const std::vector<double> stables = column(file.get(), path, "stable", rows);
  const std::vector<double> bifurcations = column(file.get(), path, "bifurcation", rows);
  if (rows == 0) throw unreadable(path, "no points");
  for (std::size_t i = 0; i < branches.size(); ++i) {
    const std::optional<int> number = whole(branches[i]), period = whole(periods[i]),
                             cycle = whole(cycles[i]), bifurcation = whole(bifurcations[i]);
    if (!number || !period || !cycle || !bifurcation) {
      throw unreadable(path, "row " + std::to_string(i) + " has a count that is no whole number");
    }
    if (!std::isfinite(parameters[i]) || !std::isfinite(rights[i]) || !std::isfinite(lefts[i])) {
      throw unreadable(path, "row " + std::to_string(i) + " has a value that is not finite");
    }
    BranchRow row;
    row.branch = *number;
    row.period = *period;
    row.cycle = *cycle;
    row.parameter = parameters[i];
    row.rightAngle = rights[i];
    row.leftAngle = lefts[i];
    row.stable = stables[i] == 1;
    row.bifurcation = *bifurcation;
    branch.rows.push_back(row);
  }
  return branch;
}

bool isHdf5FileName(const std::string& path) {
  return path.ends_with(".h5") || path.ends_with(".hdf5");
}

std::string writeBranchHdf5(const std::string& path, const ContinuationSettings& settings,
                            const ContinuationOutcome& outcome) {
  const std::string failed = "cannot write " + inQuotes(path) + ": ";
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);  // failures become one line of ours
  AtomicOutput out;
  if (const int error = out.open(path)) return failed + std::strerror(error);
  if (out.isDirect()) {
    out.abandon();
    return failed + "an HDF5 file must be a regular file";
  }
  const hid_t file =
      H5Fcreate(out.temporaryPath().c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  bool written = file >= 0;
  if (written) {
    try {
      writeContents(file, settings, outcome);
    } catch (const LibraryFailed&) {
      written = false;
    }
    written = H5Fclose(file) >= 0 && written;
  }
  if (!written) {
    out.abandon();
    return failed + "the HDF5 library failed";
  }
  if (const int error = out.commit()) return failed + std::strerror(error);
  return "";
}

}  // namespace pendula::lab

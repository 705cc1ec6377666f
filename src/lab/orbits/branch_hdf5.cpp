// Writing a continued branch's HDF5 file with the HDF5 C library.
#include "lab/orbits/branch_hdf5.h"

#include <hdf5.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "lab/base/lab_errors.h"
#include "lab/orbits/branch_csv.h"
#include "services/files/atomic_output.h"

namespace pendula::lab {

namespace {

// Closes an HDF5 identifier with its own close routine.
class Handle {
 public:
  Handle(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
  ~Handle() {
    if (id_ >= 0) close_(id_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  hid_t get() const { return id_; }
  bool ok() const { return id_ >= 0; }

 private:
  hid_t id_;
  herr_t (*close_)(hid_t);
};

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
  const std::size_t size = std::max<std::size_t>(value.size(), 1);
  Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
  check(type.ok() && H5Tset_size(type.get(), size) >= 0 &&
        H5Tset_strpad(type.get(), H5T_STR_NULLPAD) >= 0);
  std::string bytes = value;
  bytes.resize(size, '\0');
  Handle space(H5Screate(H5S_SCALAR), H5Sclose);
  check(space.ok());
  Handle attribute(H5Acreate2(owner, name, type.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT),
                   H5Aclose);
  check(attribute.ok() && H5Awrite(attribute.get(), type.get(), bytes.data()) >= 0);
}

void writeDouble(hid_t owner, const char* name, double value) {
  Handle space(H5Screate(H5S_SCALAR), H5Sclose);
  check(space.ok());
  Handle attribute(H5Acreate2(owner, name, H5T_IEEE_F64LE, space.get(), H5P_DEFAULT, H5P_DEFAULT),
                   H5Aclose);
  check(attribute.ok() && H5Awrite(attribute.get(), H5T_NATIVE_DOUBLE, &value) >= 0);
}

// One column as a dataset of `count` rows, stored as `fileType`, with its unit.
void writeColumn(hid_t file, const std::string& name, hid_t fileType, hid_t memoryType,
                 const void* values, hsize_t count, const std::string& units) {
  Handle space(H5Screate_simple(1, &count, nullptr), H5Sclose);
  Handle properties(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
  check(space.ok() && properties.ok() && H5Pset_obj_track_times(properties.get(), false) >= 0);
  Handle dataset(H5Dcreate2(file, name.c_str(), fileType, space.get(), H5P_DEFAULT,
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
  const OdeParams& p = settings.search.params;
  const std::pair<OrbitParameter, double> fixed[] = {
      {OrbitParameter::RightFriction, p.rightFriction},
      {OrbitParameter::DriveAmplitude, p.driveAmplitude},
      {OrbitParameter::DriveFrequency, p.driveFrequency},
      {OrbitParameter::LeftFriction, p.leftFriction},
      {OrbitParameter::Coupling, p.coupling}};
  for (const auto& [parameter, value] : fixed) {
    if (parameter != settings.parameter) {
      writeDouble(file, underscored(orbitParameterName(parameter)).c_str(), value);
    }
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

}  // namespace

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

// Writing the attributes of the lab's HDF5 files.
#include "lab/hdf5/hdf5_objects.h"

#include <algorithm>

namespace pendula::lab {

// Works on a copy because HDF5's predefined types cannot be changed. On success the caller owns
// the type and must close it; a half-configured copy is closed here.
hid_t fixedTextType(std::size_t size) {
  const hid_t type = H5Tcopy(H5T_C_S1);
  if (type < 0) return type;
  if (H5Tset_size(type, size) < 0 || H5Tset_strpad(type, H5T_STR_NULLPAD) < 0) {
    H5Tclose(type);
    return -1;
  }
  return type;
}

bool writeHdf5Attribute(hid_t owner, const char* name, hid_t memoryType, hid_t fileType,
                        AttributeShape shape, hsize_t count, const void* data) {
  // A scalar ignores `count`; a list gets one dimension of that length.
  Hdf5Handle space(shape == AttributeShape::Scalar ? H5Screate(H5S_SCALAR)
                                                   : H5Screate_simple(1, &count, nullptr),
                   H5Sclose);
  if (!space.ok()) return false;
  Hdf5Handle attribute(H5Acreate2(owner, name, fileType, space.get(), H5P_DEFAULT, H5P_DEFAULT),
                       H5Aclose);
  return attribute.ok() && H5Awrite(attribute.get(), memoryType, data) >= 0;
}

bool writeHdf5Text(hid_t owner, const char* name, const std::string& value, AttributeShape shape) {
  // HDF5 refuses a string type of size zero, so an empty value is stored as a single NUL.
  const std::size_t size = std::max<std::size_t>(value.size(), 1);
  Hdf5Handle type(fixedTextType(size), H5Tclose);
  if (!type.ok()) return false;
  std::string bytes = value;
  // H5Awrite reads exactly `size` bytes, so the buffer must be that long even for an empty value.
  bytes.resize(size, '\0');
  return writeHdf5Attribute(owner, name, type.get(), type.get(), shape, 1, bytes.data());
}

}  // namespace pendula::lab

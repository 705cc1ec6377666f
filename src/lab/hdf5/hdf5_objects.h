// HDF5 identifiers closed when they go out of scope, and the attributes the lab's files
// carry: numbers and fixed-length texts padded with NULs.
#pragma once

#include <hdf5.h>

#include <string>

namespace pendula::lab {

// Owns an HDF5 identifier and closes it with its own close routine; a negative
// identifier (a failed call) is held and never closed.
class Hdf5Handle {
 public:
  Hdf5Handle(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
  ~Hdf5Handle() {
    if (id_ >= 0) close_(id_);
  }
  Hdf5Handle(const Hdf5Handle&) = delete;
  Hdf5Handle& operator=(const Hdf5Handle&) = delete;
  hid_t get() const { return id_; }
  bool ok() const { return id_ >= 0; }

 private:
  hid_t id_;
  herr_t (*close_)(hid_t);
};

// How an attribute's values are laid out: one value without dimensions, or a list.
enum class AttributeShape { Scalar, List };

// Writes attribute `name` of `owner`: `count` values (one for a scalar) stored as
// `fileType`, read from `data` as `memoryType`. False when the library fails.
bool writeHdf5Attribute(hid_t owner, const char* name, hid_t memoryType, hid_t fileType,
                        AttributeShape shape, hsize_t count, const void* data);

// A text attribute of one fixed-length string as long as `value` (at least one byte),
// padded with NULs, as a scalar or as a list of one. False when the library fails.
bool writeHdf5Text(hid_t owner, const char* name, const std::string& value, AttributeShape shape);

// A fixed-length string type of `size` bytes padded with NULs; not ok() when the
// library fails.
hid_t fixedTextType(std::size_t size);

}  // namespace pendula::lab

// Reading a key file for a headless run: a regular file of bounded size, read whole
// and parsed, so that a device or a huge file is refused at once instead of filling
// the memory.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "platform/headless/key_script.h"

namespace pendula {

// The largest key file read: far more keys than any run needs.
inline constexpr std::size_t kMaxKeyFileBytes = 16 * 1024 * 1024;

// A key file that cannot be used; what() is the one-line message for the user.
class KeyFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads and parses the key file `path`. Throws KeyFileError when it is missing, not a
// regular file, larger than kMaxKeyFileBytes or unreadable, and KeyScriptError for a
// bad token.
KeyScript readKeyFile(const std::string& path);

}  // namespace pendula

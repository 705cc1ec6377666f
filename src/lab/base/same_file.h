// Whether two names of a lab command's files are one file, so that writing one would
// replace or remove the other.
#pragma once

#include <string>

namespace pendula::lab {

// True when `a` and `b` name one file: where both exist, the same file under any names
// (another spelling, a symbolic link, a hard link); else the same name once the symbolic
// links are followed as a write follows them (a link to a file that does not exist yet
// too) and ".", ".." and the links of the folders are resolved as far as they exist.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace pendula::lab

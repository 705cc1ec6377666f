// Reading a run record for verify, bounded before it is trusted: a regular file of at
// most kMaxRecordBytes whose JSON nests at most kMaxRecordDepth levels deep.
#pragma once

#include <cstddef>
#include <string>

namespace pendula::lab {

// A record pendula writes is a few kilobytes and nests five levels deep.
inline constexpr std::size_t kMaxRecordBytes = std::size_t{16} << 20;
inline constexpr int kMaxRecordDepth = 64;

// The record's text. Throws FileError when it cannot be opened or read, UsageError when
// it is no regular file, is larger or nests deeper than the bounds.
std::string readRecordText(const std::string& recordFile);

// Whether the arrays and objects of `text` nest deeper than `depth`. Text that is no
// JSON is not too deep: the parse that follows names it.
bool nestsDeeperThan(const std::string& text, int depth);

}  // namespace pendula::lab

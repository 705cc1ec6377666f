// A PDF without its creation date: cairo writes the time of drawing into the document
// information ("/CreationDate (D:20261225120816Z)", in the local time zone, so its length
// varies too), and two drawings of one picture differ in nothing else.
#pragma once

#include <optional>
#include <string>

namespace pendula::lab {

// `pdf` with the text of its one creation date left out and the byte offsets of its
// cross-reference table and startxref that lie after it moved to match; nothing when
// `pdf` has no single creation date followed by one such table.
std::optional<std::string> withoutCreationDate(const std::string& pdf);

}  // namespace pendula::lab

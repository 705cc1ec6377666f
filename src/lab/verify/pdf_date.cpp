// Taking the creation date out of a PDF written by cairo, its offsets kept consistent.
#include "lab/verify/pdf_date.h"

#include <cstdint>

namespace pendula::lab {

namespace {

constexpr const char* kDateKey = "/CreationDate (";
constexpr std::size_t kLongestDate = 64;
constexpr std::size_t kOffsetDigits = 10;  // "0000037050 00000 n \n"
constexpr std::size_t kEntryBytes = 20;

bool digitsAt(const std::string& text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return false;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// The whole number of the digits from `at`, and where they end; nothing for none or
// too many.
std::optional<std::pair<std::uint64_t, std::size_t>> numberAt(const std::string& text,
                                                              std::size_t at) {
  std::uint64_t value = 0;
  std::size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - at < 18) {
    value = value * 10 + static_cast<std::uint64_t>(text[end] - '0');
    ++end;
  }
  if (end == at) return std::nullopt;
  return std::make_pair(value, end);
}

std::string padded(std::uint64_t value, std::size_t width) {
  std::string digits = std::to_string(value);
  return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

}  // namespace

std::optional<std::string> withoutCreationDate(const std::string& pdf) {
  const std::size_t key = pdf.find(kDateKey);
  if (key == std::string::npos || pdf.find(kDateKey, key + 1) != std::string::npos) return {};
  const std::size_t date = key + std::string(kDateKey).size();
  const std::size_t dateEnd = pdf.find(')', date);
  if (dateEnd == std::string::npos || dateEnd - date > kLongestDate) return {};
  const std::uint64_t removed = dateEnd - date;
  std::string out = pdf.substr(0, date) + pdf.substr(dateEnd);
  const auto moved = [&](std::uint64_t offset) {
    return offset > date ? offset - removed : offset;
  };

  // The table: "xref\n", "FIRST COUNT\n", then COUNT entries of 20 bytes.
  const std::size_t table = out.rfind("\nxref\n");
  if (table == std::string::npos || table < date) return {};
  const auto first = numberAt(out, table + 6);
  if (!first || first->second >= out.size() || out[first->second] != ' ') return {};
  const auto count = numberAt(out, first->second + 1);
  if (!count || count->second >= out.size() || out[count->second] != '\n') return {};
  std::size_t entry = count->second + 1;
  for (std::uint64_t i = 0; i < count->first; ++i, entry += kEntryBytes) {
    if (!digitsAt(out, entry, kOffsetDigits) || entry + kEntryBytes > out.size()) return {};
    if (out[entry + 17] != 'n') continue;  // a free entry holds no offset
    const std::uint64_t offset = numberAt(out, entry)->first;
    out.replace(entry, kOffsetDigits, padded(moved(offset), kOffsetDigits));
  }
  const std::size_t start = out.rfind("startxref\n");
  if (start == std::string::npos || start < entry) return {};
  const auto where = numberAt(out, start + 10);
  if (!where) return {};
  out.replace(start + 10, where->second - start - 10, std::to_string(moved(where->first)));
  return out;
}

}  // namespace pendula::lab

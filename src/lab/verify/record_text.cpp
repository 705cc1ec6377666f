// A run record read within its bounds: the size while reading, the depth in one SAX pass
// before any parse builds (and later prints or flattens, both recursive) the document.
#include "lab/verify/record_text.h"

#include <cerrno>
#include <nlohmann/json.hpp>

#include "lab/base/lab_errors.h"
#include "lab/record/regular_file.h"

namespace pendula::lab {

namespace {

using nlohmann::json;

// Counts how deep arrays and objects nest and stops the pass past the limit.
class DepthCounter : public json::json_sax_t {
 public:
  explicit DepthCounter(int limit) : limit_(limit) {}
  bool tooDeep() const { return tooDeep_; }

  bool start_object(std::size_t) override { return deeper(); }
  bool start_array(std::size_t) override { return deeper(); }
  bool end_object() override { return shallower(); }
  bool end_array() override { return shallower(); }
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(json::number_integer_t) override { return true; }
  bool number_unsigned(json::number_unsigned_t) override { return true; }
  bool number_float(json::number_float_t, const json::string_t&) override { return true; }
  bool string(json::string_t&) override { return true; }
  bool binary(json::binary_t&) override { return true; }
  bool key(json::string_t&) override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool deeper() {
    tooDeep_ = ++depth_ > limit_;
    return !tooDeep_;
  }
  bool shallower() {
    --depth_;
    return true;
  }

  int limit_;
  int depth_ = 0;
  bool tooDeep_ = false;
};

[[noreturn]] void refuse(const std::string& recordFile, const std::string& why) {
  throw UsageError(inQuotes(recordFile) + ": the run record is not usable: " + why);
}

}  // namespace

bool nestsDeeperThan(const std::string& text, int depth) {
  DepthCounter counter(depth);
  json::sax_parse(text, &counter);
  return counter.tooDeep();
}

std::string readRecordText(const std::string& recordFile) {
  RegularFile file(recordFile);
  if (file.state() == RegularFile::State::NotRegular)
    refuse(recordFile, "it is not a regular file");
  if (!file.open()) throw FileError(fileProblem(recordFile, "read the run record", file.error()));
  const std::string limit = std::to_string(kMaxRecordBytes >> 20) + " MiB";
  if (file.size() > kMaxRecordBytes) refuse(recordFile, "it is larger than " + limit);
  // Read in pieces up to one byte past the bound, which tells a file that grew since.
  std::string text;
  std::string piece(std::size_t{1} << 16, '\0');
  while (text.size() <= kMaxRecordBytes) {
    const std::size_t got = file.read(piece.data(), piece.size());
    if (got == 0) break;
    text.append(piece, 0, got);
  }
  if (text.size() > kMaxRecordBytes) refuse(recordFile, "it is larger than " + limit);
  if (nestsDeeperThan(text, kMaxRecordDepth)) {
    refuse(recordFile,
           "its lists and objects nest deeper than " + std::to_string(kMaxRecordDepth) + " levels");
  }
  return text;
}

}  // namespace pendula::lab

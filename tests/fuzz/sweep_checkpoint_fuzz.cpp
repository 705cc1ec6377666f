// Arbitrary records of a sweep's checkpoint, each with its true SHA-256 so that the
// fuzzer reaches past the digest: whatever is read back lies within the grid and holds
// only values a run of the sweep can give.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "lab/measures/period.h"
#include "lab/record/sha256.h"
#include "lab/sweep/files/sweep_checkpoint.h"
#include "lab/sweep/files/sweep_output.h"
#include "lab/sweep/sweep_job.h"

namespace {

using namespace pendula::lab;

const SweepSettings& settings() {
  static const SweepSettings made = [] {
    SweepOptions o;
    o.vary = {"drive-amplitude=0:1.5:3", "coupling=0:0.3:4"};
    o.store = "300";
    o.measures = {"section", "period", "range"};
    o.output = "map.csv";
    return sweepSettingsFrom(o);
  }();
  return made;
}

template <typename T>
T take(const std::uint8_t*& data, std::size_t& size) {
  T value{};
  const std::size_t n = std::min(size, sizeof value);
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

}  // namespace

// Each record: a flag byte, the first point and count (8 bytes each), the body's length
// (2 bytes), with flag bit 0 a length field of its own to write instead (8 bytes), then
// the body; flag bit 1 writes a wrong digest.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                            ("pendula-fuzz-checkpoint-" + std::to_string(getpid()));
  std::string file = SweepCheckpoint::identity(settings());
  while (size > 0) {
    const auto flags = take<std::uint8_t>(data, size);
    const auto first = take<std::uint64_t>(data, size);
    const auto count = take<std::uint64_t>(data, size);
    const auto given = take<std::uint16_t>(data, size);
    const auto ownLength = (flags & 1) != 0 ? take<std::uint64_t>(data, size) : 0;
    const std::size_t bodySize = std::min<std::size_t>(given, size);
    const std::uint64_t length = (flags & 1) != 0 ? ownLength : bodySize;
    const std::string body(reinterpret_cast<const char*>(data), bodySize);
    data += bodySize;
    size -= bodySize;
    Sha256 sha;
    sha.update(body);
    std::string digest = sha.hexDigest();
    if (flags & 2) digest[0] = digest[0] == '0' ? '1' : '0';
    for (const std::uint64_t field : {first, count, length}) {
      file.append(reinterpret_cast<const char*>(&field), sizeof field);
    }
    file += digest + body;
  }
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  try {
    SweepCheckpoint checkpoint(path.string(), settings(), std::chrono::seconds(0));
    if (checkpoint.resumedPoints() > settings().grid.points()) std::abort();
    for (const PointResult& r : checkpoint.resumed()) {
      if (r.period < 0 || r.period > kMaxPeriod) std::abort();
      for (const SectionRow& row : r.sections) {
        if (!(std::abs(row.rightAngle) <= 3.1415927410125732) || row.step < 0 ||
            row.step > settings().store) {
          std::abort();
        }
      }
    }
  } catch (const SweepFileError&) {
    std::abort();  // the file is there to be read and truncated
  }
  return 0;
}

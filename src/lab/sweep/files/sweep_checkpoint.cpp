// Reading, appending to and removing a sweep's checkpoint file.
#include "lab/sweep/files/sweep_checkpoint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "lab/measures/period.h"
#include "lab/record/sha256.h"
#include "lab/record/value_bits.h"
#include "lab/sweep/files/sweep_output.h"
#include "lab/sweep/run/point_result_bytes.h"
#include "services/files/atomic_output.h"

namespace pendula::lab {

namespace {

// Keeps a sweep's finished results on disk so that an interrupted run can resume where its whole
// records end. The file is a text header describing the settings, followed by binary records, each
// a fixed head and the serialized results of consecutive grid points. Opening it compares the
// header with the present settings, takes records into resumed_ up to the first one that fails a
// test, cuts off the rest and reopens the file for appending. From then on results gather in
// pending_, and each keep turns them into one synced record whose first point is kept_.
constexpr const char* kFirstLine = "pendula sweep checkpoint 1\n";
constexpr const char* kLastLine = "end of header\n";

// The fixed part of a record before the results' bytes.
struct RecordHead {
  // Index of the record's first point, which must equal the number of points in all records before
  // it: records of 100 and 50 points start at 0 and 100, and the next must start at 150.
  std::uint64_t first;
  std::uint64_t count;
  std::uint64_t length;
  // The digest as 64 hex characters with no terminating null, so it is read with an explicit
  // length.
  char sha256[64];
};
// The head is written and read as raw memory, so padding or a changed field would alter the file
// format: 3 * 8 + 64 = 88.
static_assert(sizeof(RecordHead) == 88);

std::string problem(const std::string& path, int error) {
  return "cannot write the checkpoint " + quotedText(path) + ": " + std::strerror(error);
}

std::string digestOf(std::string_view bytes) {
  Sha256 sha;
  sha.update(bytes);
  return sha.hexDigest();
}

// Writes all of `bytes` to `fd`; an errno on failure.
int writeAll(int fd, const void* data, std::size_t size) {
  // A write may take only part of the bytes, so the loop moves on by what was accepted and repeats
  // a call that a signal interrupted.
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// The largest wrapped angle: the float nearest pi lies just above it.
constexpr double kLargestWrapped = 3.1415927410125732;

bool finite(double value) { return std::isfinite(value); }

// Whether a section point is one this sweep's runs can give: the measured step nearer
// to it (0 is the transient's last), in order of the steps, a finite time and
// velocities, angles wrapped.
bool fitsSweep(const SectionRow& row, std::int64_t lastStep, std::int64_t previousStep) {
  // Equal steps may follow each other, but a step may not go back. The angles need no finite test,
  // because a NaN fails the comparison with the largest angle.
  return row.step >= previousStep && row.step <= lastStep && finite(row.time) &&
         finite(row.rightVelocity) && finite(row.leftVelocity) &&
         std::abs(row.rightAngle) <= kLargestWrapped && std::abs(row.leftAngle) <= kLargestWrapped;
}

// Whether a point's result is one this sweep's runs can give; anything else comes from
// a damaged or foreign file and must never reach the output or the picture.
bool fitsSweep(const PointResult& r, const SweepSettings& settings) {
  const SweepMeasures& m = settings.measures;
  // An overflowed point carries no period and no section points; its other values are not
  // examined.
  if (r.overflowed) return r.period == 0 && r.sections.empty();
  if (r.period < 0 || r.period > kMaxPeriod || (!m.period && r.period != 0)) return false;
  if (!finite(r.lyapunov)) return false;
  if (r.hasSpectrum != m.spectrum) return false;
  for (const double exponent : r.spectrum) {
    if (!finite(exponent)) return false;
  }
  // Written as a negated range so that a NaN, which fails both comparisons, is rejected too.
  if (!(r.kaplanYorke >= 0 && r.kaplanYorke <= 4)) return false;
  for (const AngleRange& range : {r.right, r.left}) {
    if (!finite(range.min) || !finite(range.max) || range.min > range.max) return false;
  }
  if (!m.section) return r.sections.empty();
  if (m.sections > 0 && static_cast<std::int64_t>(r.sections.size()) > m.sections) return false;
  // When a number of section points is asked for, the steps are bounded by kMaxMeasuredSteps;
  // otherwise the run ends at the stored steps.
  const std::int64_t lastStep = m.sections > 0 ? kMaxMeasuredSteps : settings.store;
  // Starting from 0 also rejects a negative step in the first row.
  std::int64_t previousStep = 0;
  for (const SectionRow& row : r.sections) {
    if (!fitsSweep(row, lastStep, previousStep)) return false;
    previousStep = row.step;
  }
  return true;
}

}  // namespace

// Builds the header text that the constructor compares byte for byte, so any change in wording,
// order or number format makes existing checkpoints unusable. Numbers go in as bit patterns, which
// leaves no rounding in decimal text to blur two different values.
std::string SweepCheckpoint::identity(const SweepSettings& settings) {
  std::ostringstream text;
  text << kFirstLine;
  for (const GridAxis& axis : settings.grid.axes) {
    text << "vary " << infoOf(axis.value).column << ' ' << doubleBits(axis.from) << ' '
         << doubleBits(axis.to) << ' ' << axis.count << '\n';
  }
  const bool ode = settings.model == LabModel::Ode;
  // A checkpoint of the program model has no model line: it came before the ode model.
  if (ode) text << "model ode\n";
  // In the program model values are narrowed to float first, so two doubles that round to the same
  // float give the same header.
  const auto bits = [&](double value) {
    return ode ? doubleBits(value) : floatBits(static_cast<float>(value));
  };
  for (int v = 0; v < kSweepValueCount; ++v) {
    const auto value = static_cast<SweepValue>(v);
    text << "value " << infoOf(value).column << ' ' << bits(settings.base[value]) << '\n';
  }
  const SweepMeasures& m = settings.measures;
  text << "ignore " << settings.ignore << "\nstore " << settings.store << "\nsections "
       << m.sections << "\nmeasures" << (m.section ? " section" : "")
       << (m.lyapunov ? " lyapunov" : "") << (m.period ? " period" : "")
       << (m.range ? " range" : "") << (m.spectrum ? " spectrum" : "") << "\nsection "
       << bits(m.sectionPhase) << "\nperiod-tolerance " << doubleBits(m.periodTolerance) << '\n'
       << kLastLine;
  return text.str();
}

SweepCheckpoint::SweepCheckpoint(const std::string& path, const SweepSettings& settings,
                                 std::chrono::seconds every)
    : path_(path), every_(every), lastKept_(std::chrono::steady_clock::now()) {
  const std::string header = identity(settings);
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    throw SweepUsageError("--checkpoint " + quotedText(path) + " must be a regular file");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno != ENOENT) throw SweepFileError(problem(path, errno));
    // A new file goes through the atomic writer, so its header appears under the final name only
    // once it is complete.
    AtomicOutput out;
    int error = out.open(path);
    if (error == 0) error = out.write(header);
    if (error == 0) error = out.commit();
    if (error != 0) {
      out.abandon();
      throw SweepFileError(problem(path, error));
    }
  } else {
    // A file shorter than the header leaves null characters at the end of this buffer, so it fails
    // one of the two comparisons below.
    std::string start(header.size(), '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    if (start.compare(0, std::strlen(kFirstLine), kFirstLine) != 0) {
      throw SweepUsageError("--checkpoint " + quotedText(path) +
                            " is no sweep checkpoint; it is left as it is");
    }
    if (start != header) {
      throw SweepUsageError("--checkpoint " + quotedText(path) +
                            " belongs to a sweep with other arguments; it is left as it is");
    }
    // The records, as long as they are whole, follow each other, stay within the file
    // and the grid and hold results this sweep can give.
    const auto fileSize = static_cast<std::uint64_t>(status.st_size);
    const auto gridPoints = static_cast<std::uint64_t>(settings.grid.points());
    std::uint64_t validEnd = header.size();
    std::vector<std::byte> bytes;
    for (RecordHead head; in.read(reinterpret_cast<char*>(&head), sizeof head);) {
      // The smaller of the two is subtracted so that the unsigned result cannot wrap: with 1000
      // bytes in the file and validEnd at 950, 950 + 88 passes the end and room is 0.
      const std::uint64_t room = fileSize - std::min(fileSize, validEnd + sizeof head);
      // These tests come before the buffer is resized, so a damaged length cannot ask for more
      // memory than the file has bytes. The count test also keeps resumed_ within the grid, which
      // keeps its own subtraction from wrapping.
      if (head.first != resumed_.size() || head.length > room || head.count == 0 ||
          head.count > gridPoints - resumed_.size()) {
        break;
      }
      bytes.resize(head.length);
      if (!in.read(reinterpret_cast<char*>(bytes.data()),
                   static_cast<std::streamsize>(head.length))) {
        break;
      }
      const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      // The digest covers the results' bytes but not the head, whose fields are checked on their
      // own.
      if (digestOf(view) != std::string_view(head.sha256, sizeof head.sha256)) break;
      std::vector<PointResult> results;
      try {
        results = resultsFromBytes(bytes);
      } catch (const std::runtime_error&) {
        break;
      }
      if (results.size() != head.count) break;
      if (!std::all_of(results.begin(), results.end(),
                       [&](const PointResult& r) { return fitsSweep(r, settings); })) {
        break;
      }
      std::move(results.begin(), results.end(), std::back_inserter(resumed_));
      // Moves only after a record has passed every test, so a break above leaves it at the end of
      // the last accepted one. With validEnd at 400, a record of 1000 result bytes moves it to
      // 1488.
      validEnd += sizeof head + head.length;
    }
    in.close();
    // Whatever follows the last whole record goes, so new records follow it.
    if (::truncate(path.c_str(), static_cast<off_t>(validEnd)) != 0) {
      throw SweepFileError(problem(path, errno));
    }
  }
  // Appending starts at the end left by the truncation, directly after the last accepted record.
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd_ < 0) throw SweepFileError(problem(path, errno));
  kept_ = static_cast<std::int64_t>(resumed_.size());
}

// Only closes the file; results still pending are not written, so keep must be called first if
// they are to survive.
SweepCheckpoint::~SweepCheckpoint() {
  if (fd_ >= 0) ::close(fd_);
}

// Results must arrive in grid order and continue from the resumed ones, since a record stores just
// its first index and count. The interval is looked at only here, so no record is written between
// calls.
void SweepCheckpoint::add(std::span<const PointResult> results) {
  pending_.insert(pending_.end(), results.begin(), results.end());
  if (std::chrono::steady_clock::now() - lastKept_ >= every_) keep();
}

void SweepCheckpoint::keep() {
  // The interval restarts even when there is nothing to write.
  lastKept_ = std::chrono::steady_clock::now();
  if (pending_.empty() || fd_ < 0) return;
  appendRecord();
}

void SweepCheckpoint::appendRecord() {
  std::vector<std::byte> bytes;
  appendResultBytes(pending_, bytes);
  RecordHead head{};
  // With 150 points kept and 50 pending, the record says first 150 and count 50, and kept_ then
  // becomes 200.
  head.first = static_cast<std::uint64_t>(kept_);
  head.count = pending_.size();
  head.length = bytes.size();
  const std::string digest =
      digestOf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  std::memcpy(head.sha256, digest.data(), sizeof head.sha256);
  int error = writeAll(fd_, &head, sizeof head);
  if (error == 0) error = writeAll(fd_, bytes.data(), bytes.size());
  // The sync comes before the points count as kept; a record cut short by a crash fails the
  // constructor's tests and is removed at the next start.
  if (error == 0 && ::fsync(fd_) != 0) error = errno;
  if (error != 0) throw SweepFileError(problem(path_, error));
  kept_ += static_cast<std::int64_t>(pending_.size());
  pending_.clear();
}

void SweepCheckpoint::remove() {
  if (fd_ >= 0) ::close(fd_);
  // Marks the file as closed, so the destructor does not close it again and a later keep writes
  // nothing.
  fd_ = -1;
  ::unlink(path_.c_str());
}

}  // namespace pendula::lab

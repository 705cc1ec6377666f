// Verify of a sweep: the record's texts read again, the sweep run again into a private
// directory, and each recorded file compared with the run's.
#include "lab/verify/sweep_verify.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "lab/base/lab_errors.h"
#include "lab/base/stop_signals.h"
#include "lab/collect/collect.h"
#include "lab/record/sha256.h"
#include "lab/sweep/sweep_record.h"
#include "lab/verify/verify.h"

namespace pendula::lab {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPiece = 1 << 16;

// A directory of this verify's own under TMPDIR (or /tmp), removed with everything in it
// when the object goes, however the verify ends.
class PrivateDirectory {
 public:
  PrivateDirectory() {
    const char* base = std::getenv("TMPDIR");
    const std::string parent = base != nullptr && *base != '\0' ? base : "/tmp";
    std::string pattern = (fs::path(parent) / "pendula-verify-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw FileError(fileProblem(parent, "make a directory in", errno));
    }
    path_ = pattern;
  }
  ~PrivateDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Text files are compared line by line, so the verdict names the line; others byte by byte.
bool comparedByLines(const std::string& path) {
  return endsWith(path, ".csv") || endsWith(path, ".svg");
}

std::ifstream openRunFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError(fileProblem(path, "read", errno != 0 ? errno : EIO));
  return in;
}

std::size_t readPiece(std::ifstream& in, std::string& piece) {
  piece.resize(kPiece);
  in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
  piece.resize(static_cast<std::size_t>(in.gcount()));
  return piece.size();
}

std::string byLines(const RecordedOutput& recorded, const std::string& file,
                    const std::string& run) {
  CompareOutput compare(recorded.path, file);
  std::ifstream in = openRunFile(run);
  for (std::string piece; readPiece(in, piece) > 0;) compare.write(piece);
  compare.finish();
  return fileVerdict(compare, recorded.sha256);
}

std::string hexByte(unsigned char byte) {
  static const char digits[] = "0123456789abcdef";
  return std::string("0x") + digits[byte >> 4] + digits[byte & 15];
}

std::string byBytes(const RecordedOutput& recorded, const std::string& file,
                    const std::string& run) {
  const std::string& name = recorded.path;
  std::ifstream found(file, std::ios::binary);
  if (!found) return name + ": missing";
  std::ifstream expected = openRunFile(run);
  Sha256 hash;
  std::uint64_t at = 0;  // bytes that agree so far
  std::string mine, theirs;
  while (true) {
    const std::size_t got = readPiece(expected, mine);
    hash.update(mine);
    const std::size_t has = readPiece(found, theirs);
    const std::size_t common = std::min(got, has);
    for (std::size_t i = 0; i < common; ++i) {
      if (mine[i] != theirs[i]) {
        return name + ": byte " + std::to_string(at + i + 1) + " differs: the run gives " +
               hexByte(static_cast<unsigned char>(mine[i])) + ", the file has " +
               hexByte(static_cast<unsigned char>(theirs[i]));
      }
    }
    at += common;
    if (got != has) {
      // One of them ended; the other may only have delivered a shorter piece.
      if (got < has) {
        return name + ": the run ends after " + std::to_string(at) + " bytes; the file goes on";
      }
      return name + ": the file ends after " + std::to_string(at) + " bytes; the run goes on";
    }
    if (got == 0) break;
  }
  if (hash.hexDigest() != recorded.sha256) {
    return name + ": identical to the run, but not to the SHA-256 in the record";
  }
  return name + ": identical";
}

// A recorded file, and where the verify's run wrote its own.
struct ComparedFile {
  RecordedOutput recorded;
  std::string run;
};

}  // namespace

int runSweepVerify(const std::string& recordFile, const std::string& recordText, bool quiet) {
  SweepRecord record;
  SweepSettings settings;
  try {
    record = parseSweepRecord(recordText);
    settings = sweepSettingsFrom(record.options);
  } catch (const UsageError& error) {
    complain(inQuotes(recordFile) + ": " + error.what());
    return kLabUsage;
  } catch (const SweepUsageError& error) {
    complain(inQuotes(recordFile) + ": the run record is not usable: " + error.what());
    return kLabUsage;
  }

  // From here a signal stops the verify; the private directory goes in every case.
  const StopSignals signals;
  try {
    std::vector<std::string> verdicts = inputDifferences(record, settings);
    bool agrees = verdicts.empty();

    const PrivateDirectory directory;
    SweepOptions options = record.options;
    options.record.reset();
    options.threads.reset();     // every core: the bytes are the same for any number of threads
    options.checkpoint.reset();  // the sweep's own checkpoint is no business of verify
    options.quiet = quiet;
    std::vector<ComparedFile> files;
    for (const SweepFileOption& option : sweepFileOptions()) {
      std::string* name = option.name(options);
      if (name == nullptr) continue;
      for (const RecordedOutput& recorded : record.outputs) {
        if (recorded.role != option.role) continue;
        *name = (directory.path() / (recorded.role + "-" + fs::path(*name).filename().string()))
                    .string();
        files.push_back({recorded, *name});
      }
    }
    checkStop();
    std::ostringstream errors;
    const int status = runSweepJob(options, errors);
    if (status > 128) throw StopRequested{status - 128};
    if (status != kLabOk) {
      std::cerr << errors.str() << std::flush;
      return status;
    }
    for (const ComparedFile& file : files) {
      checkStop();
      const std::string onDisk = pathFromRecord(file.recorded.path, recordFile);
      if (endsWith(file.run, ".pdf")) {
        // The PDF writer stamps the time of drawing into the file: no two are alike.
        verdicts.push_back(file.recorded.path +
                           ": not compared: a PDF holds the time it was drawn");
        continue;
      }
      const std::string verdict = comparedByLines(file.run)
                                      ? byLines(file.recorded, onDisk, file.run)
                                      : byBytes(file.recorded, onDisk, file.run);
      agrees = agrees && verdict == file.recorded.path + ": identical";
      verdicts.push_back(verdict);
    }
    for (const std::string& line : verdicts) std::cout << line << '\n';
    std::cout << std::flush;
    return agrees ? kLabOk : kLabIoFailure;
  } catch (const FileError& error) {
    complain(error.what());
    return kLabIoFailure;
  } catch (const StopRequested& stop) {
    complain("stopped by a signal before every file was compared");
    return 128 + stop.signal;
  }
}

}  // namespace pendula::lab

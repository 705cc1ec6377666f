// A sweep's recorded file against the verify's run: by lines, by bytes, or as a PDF.
#include "lab/verify/output_compare.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <optional>

#include "lab/base/lab_errors.h"
#include "lab/record/regular_file.h"
#include "lab/record/sha256.h"
#include "lab/record/text_output.h"
#include "lab/verify/pdf_date.h"
#include "lab/verify/verify.h"

namespace pendula::lab {

namespace {

constexpr std::size_t kPiece = 1 << 16;
// How much longer or shorter a creation date of another time zone can make a PDF.
constexpr std::uint64_t kDateRoom = 64;

// The extension of `name` in lower case: a picture's format does not depend on the case.
std::string extensionOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// The verify's own output, which must be there to be read.
RegularFile& checkedRunFile(RegularFile& run, const std::string& path) {
  if (!run.open()) {
    throw FileError(fileProblem(
        path, "read", run.state() == RegularFile::State::NotRegular ? EINVAL : run.error()));
  }
  return run;
}

std::size_t readPiece(RegularFile& in, std::string& piece) {
  piece.resize(kPiece);
  std::size_t have = 0;
  // A short read is not the end; only a read of nothing is.
  while (have < piece.size()) {
    const std::size_t got = in.read(piece.data() + have, piece.size() - have);
    if (got == 0) break;
    have += got;
  }
  piece.resize(have);
  return have;
}

std::string readAll(RegularFile& in) {
  std::string all, piece;
  while (readPiece(in, piece) > 0) all += piece;
  return all;
}

std::string hexByte(unsigned char byte) {
  static const char digits[] = "0123456789abcdef";
  return std::string("0x") + digits[byte >> 4] + digits[byte & 15];
}

OutputVerdict byLines(const RecordedOutput& recorded, const std::string& file,
                      const std::string& run) {
  CompareOutput compare(recorded.path, file);
  RegularFile runFile(run);
  checkedRunFile(runFile, run);
  for (std::string piece; readPiece(runFile, piece) > 0;) compare.write(piece);
  compare.finish();
  OutputVerdict verdict{fileVerdict(compare, recorded.sha256)};
  verdict.agrees = verdict.line == recorded.path + ": identical";
  return verdict;
}

OutputVerdict byBytes(const RecordedOutput& recorded, const std::string& file,
                      const std::string& run) {
  const std::string& name = recorded.path;
  RegularFile found(file);
  if (!found.open()) return {name + ": " + found.problem()};
  RegularFile expected(run);
  checkedRunFile(expected, run);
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
        return {name + ": byte " + std::to_string(at + i + 1) + " differs: the run gives " +
                hexByte(static_cast<unsigned char>(mine[i])) + ", the file has " +
                hexByte(static_cast<unsigned char>(theirs[i]))};
      }
    }
    at += common;
    if (got != has) {
      if (got < has) {
        return {name + ": the run ends after " + std::to_string(at) + " bytes; the file goes on"};
      }
      return {name + ": the file ends after " + std::to_string(at) + " bytes; the run goes on"};
    }
    if (got == 0) break;
  }
  if (hash.hexDigest() != recorded.sha256) {
    return {name + ": identical to the run, but not to the SHA-256 in the record"};
  }
  return {name + ": identical", true};
}

// A PDF: its recorded size, the run's bytes but for the creation date, the recorded hash.
OutputVerdict asPdf(const RecordedOutput& recorded, const std::string& file,
                    const std::string& run) {
  const std::string& name = recorded.path;
  RegularFile found(file);
  if (!found.open()) return {name + ": " + found.problem()};
  if (found.size() != recorded.bytes) {
    return {name + ": " + std::to_string(found.size()) + " bytes, the record says " +
            std::to_string(recorded.bytes)};
  }
  RegularFile runFile(run);
  const std::string mine = readAll(checkedRunFile(runFile, run));
  const OutputVerdict differs{name + ": differs from the run beyond its creation date"};
  if (found.size() > mine.size() + kDateRoom) return differs;
  const std::string theirs = readAll(found);
  if (theirs != mine) {
    const std::optional<std::string> mineWithout = withoutCreationDate(mine);
    if (!mineWithout || withoutCreationDate(theirs) != mineWithout) return differs;
  }
  Sha256 hash;
  hash.update(theirs);
  if (hash.hexDigest() != recorded.sha256) {
    return {name + ": identical to the run but for its creation date, but not to the SHA-256 " +
            "in the record"};
  }
  return {name + ": identical to the run but for its creation date; size and SHA-256 as recorded",
          true};
}

}  // namespace

OutputVerdict compareWithRun(const RecordedOutput& recorded, const std::string& file,
                             const std::string& run) {
  const std::string extension = extensionOf(run);
  if (extension == "pdf") return asPdf(recorded, file, run);
  if (extension == "csv" || extension == "svg") return byLines(recorded, file, run);
  return byBytes(recorded, file, run);
}

}  // namespace pendula::lab

// Where a batch run's output bytes go: a file written atomically, or (for verify) a
// comparison with a file that is already there. Both count the bytes and hash them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "lab/record/regular_file.h"
#include "lab/record/sha256.h"
#include "lab/record/staged_files.h"
#include "services/files/atomic_output.h"

namespace pendula::lab {

class TextOutput {
 public:
  virtual ~TextOutput() = default;
  // Appends bytes. Throws FileError or StopRequested.
  virtual void write(std::string_view bytes) = 0;
  // Ends the output: the file is made final, or the comparison is concluded.
  virtual void finish() = 0;
  // The name given on the command line.
  virtual const std::string& name() const = 0;
  // The SHA-256 and the byte count of everything written; valid after finish().
  const std::string& sha256() const { return digest_; }
  std::uint64_t bytes() const { return bytes_; }

 protected:
  void account(std::string_view bytes) {
    hash_.update(bytes);
    bytes_ += bytes.size();
  }
  void seal() { digest_ = hash_.hexDigest(); }

 private:
  Sha256 hash_;
  std::uint64_t bytes_ = 0;
  std::string digest_;
};

// A file through the atomic writer: buffered, renamed into place by commit() only.
// Destroyed without commit(), it leaves the old file (or no file) under the name.
class FileOutput : public TextOutput, public StagedFile {
 public:
  // Opens the temporary file; throws FileError naming the file.
  explicit FileOutput(std::string path);
  void write(std::string_view bytes) override;
  // Writes what is buffered and checks it; the file is still temporary.
  void finish() override;
  // Renames the file into place; throws FileError.
  void commit() override;
  void abandon() override { file_.abandon(); }
  bool writtenInPlace() const override { return file_.isDirect(); }
  // Looks again at the temporary file, the target and its directory: a target that has
  // become a directory, or a directory where the rename is no longer allowed, is found
  // here, before any file of the run is replaced.
  int checkBeforeCommit() const override;
  const std::string& name() const override { return path_; }

 private:
  void flush();

  std::string path_;
  AtomicOutput file_;
  std::string buffer_;
};

// The first bytes of a line, as far as a message shows them: a line of any length takes
// no more room than this.
class KeptLine {
 public:
  static constexpr std::size_t kShownBytes = 256;
  void add(char c) {
    if (text_.size() < kShownBytes) {
      text_ += c;
    } else {
      cut_ = true;
    }
  }
  void clear() {
    text_.clear();
    cut_ = false;
  }
  const std::string& text() const { return text_; }
  // Whether the line goes on past text().
  bool cut() const { return cut_; }

 private:
  std::string text_;
  bool cut_ = false;
};

// Compares the bytes with the file `path` as they come, keeping only the first bytes of
// the current line of each, and tells the first line (from 1) that differs. Only a
// regular file is read (see RegularFile); any other counts as missing, with its reason.
class CompareOutput : public TextOutput {
 public:
  // `shownName` is the name used in messages, `path` where the file is read.
  CompareOutput(std::string shownName, const std::string& path);
  void write(std::string_view bytes) override;
  void finish() override;
  const std::string& name() const override { return shownName_; }

  bool identical() const { return !differs_ && !missing_; }
  // Whether there is no regular file to compare; problem() says why.
  bool missing() const { return missing_; }
  std::string problem() const { return file_.problem(); }
  std::uint64_t firstDifferentLine() const { return differingLine_; }
  // The differing line as the run gives it and as the file holds it, without the line
  // feed and cut after KeptLine::kShownBytes; fileEnded() when the file has no such
  // line, runEnded() when the run has none.
  const KeptLine& expected() const { return expectedLine_; }
  const KeptLine& found() const { return foundLine_; }
  const std::string& expectedLine() const { return expectedLine_.text(); }
  const std::string& foundLine() const { return foundLine_.text(); }
  bool fileEnded() const { return fileShort_; }
  bool runEnded() const { return runEnded_; }

 private:
  int nextFileByte();
  // The rest of the file's differing line after `first`, as far as it is shown.
  void keepFoundLine(int first);

  std::string shownName_;
  RegularFile file_;
  std::string buffer_;  // bytes read from the file ahead of the comparison
  std::size_t at_ = 0;  // the next of them
  bool missing_ = false;
  bool differs_ = false;
  bool fileEnded_ = false;
  bool runEnded_ = false;
  bool fileShort_ = false;
  bool expectedDone_ = false;
  std::uint64_t line_ = 1;
  std::uint64_t differingLine_ = 0;
  KeptLine expectedLine_;  // the current line of the run's bytes
  KeptLine foundLine_;     // the current line of the file
};

}  // namespace pendula::lab

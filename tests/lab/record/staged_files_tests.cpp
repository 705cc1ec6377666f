// A run's files put in place together: a file found unfit before the renames leaves every
// name as it was, and a rename that fails after others succeeded is told exactly.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "lab/base/lab_errors.h"
#include "lab/record/staged_files.h"
#include "lab/record/text_output.h"
#include "test_support.h"

namespace pendula::lab {
namespace {

namespace fs = std::filesystem;
using testing::namesIn;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// A file whose check or commit fails as a file system can refuse a rename.
class RefusingFile : public StagedFile {
 public:
  RefusingFile(std::string name, int checkError, int commitError)
      : name_(std::move(name)), checkError_(checkError), commitError_(commitError) {}
  const std::string& name() const override { return name_; }
  bool writtenInPlace() const override { return false; }
  int checkBeforeCommit() const override { return checkError_; }
  void commit() override {
    if (commitError_ != 0) throw FileError(fileProblem(name_, "write", commitError_));
  }
  void abandon() override { abandoned = true; }
  bool abandoned = false;

 private:
  std::string name_;
  int checkError_;
  int commitError_;
};

std::unique_ptr<FileOutput> newFile(const fs::path& path, const std::string& contents) {
  auto file = std::make_unique<FileOutput>(path.string());
  file->write(contents);
  file->finish();
  return file;
}

// The message of the FileError that commitTogether throws, or "" when it throws none.
std::string failureOf(const std::vector<StagedFile*>& files) {
  try {
    commitTogether(files);
  } catch (const FileError& error) {
    return error.what();
  }
  return "";
}

TEST(StagedFiles, EveryFileIsReplacedWhenAllCanBe) {
  TempDir dir;
  writeFile(dir / "a.dat", "old a");
  const auto a = newFile(dir / "a.dat", "new a");
  const auto b = newFile(dir / "b.csv", "new b");
  EXPECT_EQ(failureOf({a.get(), b.get()}), "");
  EXPECT_EQ(readFile(dir / "a.dat"), "new a");
  EXPECT_EQ(readFile(dir / "b.csv"), "new b");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a.dat", "b.csv"}));
}

TEST(StagedFiles, AFileFoundUnfitBeforeTheRenamesLeavesEveryName) {
  TempDir dir;
  writeFile(dir / "a.dat", "old a");
  const auto a = newFile(dir / "a.dat", "new a");
  const auto b = newFile(dir / "b.dat", "new b");
  const auto c = newFile(dir / "c.csv", "new c");
  // b.dat has become a directory since the run began.
  fs::create_directory(dir / "b.dat");
  EXPECT_EQ(failureOf({a.get(), b.get(), c.get()}), "cannot write \"" + (dir / "b.dat").string() +
                                                        "\": Is a directory; no file was replaced");
  EXPECT_EQ(readFile(dir / "a.dat"), "old a");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a.dat", "b.dat"}));
}

TEST(StagedFiles, ARenameThatFailsAfterOthersSaysWhichNamesHoldTheNewRun) {
  TempDir dir;
  writeFile(dir / "a.dat", "old a");
  writeFile(dir / "c.csv", "old c");
  writeFile(dir / "d.json", "old d");
  const auto a = newFile(dir / "a.dat", "new a");
  RefusingFile b("b.dat", 0, EROFS);
  const auto c = newFile(dir / "c.csv", "new c");
  const auto d = newFile(dir / "d.json", "new d");
  EXPECT_EQ(failureOf({a.get(), &b, c.get(), d.get()}),
            "cannot write \"b.dat\": Read-only file system; \"" + (dir / "a.dat").string() +
                "\" holds the new run, \"b.dat\", \"" + (dir / "c.csv").string() + "\" and \"" +
                (dir / "d.json").string() + "\" are as before the run");
  EXPECT_EQ(readFile(dir / "a.dat"), "new a");
  EXPECT_EQ(readFile(dir / "c.csv"), "old c");
  EXPECT_EQ(readFile(dir / "d.json"), "old d");
  // The files after the failure are given up: no temporary file stays.
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a.dat", "c.csv", "d.json"}));
}

TEST(StagedFiles, ACheckThatFailsGivesUpEveryFile) {
  TempDir dir;
  RefusingFile a("a.dat", 0, 0);
  RefusingFile b("b.dat", EACCES, 0);
  EXPECT_EQ(failureOf({&a, &b}), "cannot write \"b.dat\": Permission denied; no file was replaced");
  EXPECT_TRUE(a.abandoned);
  EXPECT_TRUE(b.abandoned);
}

}  // namespace
}  // namespace pendula::lab

// The atomic writer: the old file survives every failure, no temporary file is left,
// links are followed and devices are written in place; the temporary files a killed
// writer left go with the next writer of the same name, and nothing else does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "services/files/atomic_output.h"
#include "test_support.h"

namespace pendula {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

using testing::namesIn;

// Drives the atomic writer against real files, mostly in a temporary directory of the test's own,
// and checks both the returned errno values and the names left on disk. The calls run open, then
// writes with an optional sync among them, then commit to put the new contents under the name;
// abandon or destruction drops them instead. Comparing the whole directory listing matters as much
// as reading the target, since a leftover temporary file shows up only there.
TEST(AtomicOutput, OldContentsStayUntilCommitThenTheNewOnesAppearWhole) {
  TempDir dir;
  writeFile(dir / "data.dat", "old contents\r\n");
  AtomicOutput output;
  ASSERT_EQ(output.open((dir / "data.dat").string()), 0);
  ASSERT_EQ(output.write("new "), 0);
  EXPECT_EQ(readFile(dir / "data.dat"), "old contents\r\n");
  ASSERT_EQ(output.write("contents\r\n"), 0);
  EXPECT_EQ(readFile(dir / "data.dat"), "old contents\r\n");
  ASSERT_EQ(output.commit(), 0);
  EXPECT_EQ(readFile(dir / "data.dat"), "new contents\r\n");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"data.dat"});
}

TEST(AtomicOutput, AbandonedOrDestroyedWritesLeaveTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  writeFile(dir / "kept.dat", "kept\r\n");
  {
    // This writer goes out of scope with neither commit nor abandon, so its destructor has to do
    // the cleaning. The second writer is abandoned explicitly while still alive, and one listing
    // at the end covers both.
    AtomicOutput output;
    ASSERT_EQ(output.open((dir / "kept.dat").string()), 0);
    ASSERT_EQ(output.write("half a li"), 0);
    EXPECT_FALSE(output.temporaryPath().empty());
  }
  AtomicOutput abandoned;
  ASSERT_EQ(abandoned.open((dir / "new.dat").string()), 0);
  ASSERT_EQ(abandoned.write("never seen"), 0);
  abandoned.abandon();
  EXPECT_EQ(readFile(dir / "kept.dat"), "kept\r\n");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"kept.dat"});
}

TEST(AtomicOutput, RefusedNamesReportTheirErrorAndCreateNothing) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    std::string name;
    int error;
  };
  // An empty name gives the same ENOENT as a missing parent directory, as POSIX open does for an
  // empty path.
  const std::vector<Case> cases = {
      {(dir / "missing" / "x.dat").string(), ENOENT},
      {(dir / "folder").string(), EISDIR},
      {"", ENOENT},
  };
  for (const Case& c : cases) {
    AtomicOutput output;
    EXPECT_EQ(output.open(c.name), c.error) << c.name;
    EXPECT_FALSE(output.isOpen()) << c.name;
  }
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"folder"});
}

TEST(AtomicOutput, ReadOnlyDirectoryRefusesTheNameWhenNotRoot) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into a read-only directory";
  TempDir dir;
  std::filesystem::create_directory(dir / "locked");
  ::chmod((dir / "locked").c_str(), 0555);
  // Mode 0555 still lets the directory be searched, so the refusal comes from creating an entry in
  // it, not from reaching it.
  AtomicOutput output;
  EXPECT_EQ(output.open((dir / "locked" / "x.dat").string()), EACCES);
  ::chmod((dir / "locked").c_str(), 0755);
}

TEST(AtomicOutput, SymbolicLinkReplacesTheFileItPointsTo) {
  TempDir dir;
  std::filesystem::create_directory(dir / "real");
  writeFile(dir / "real" / "target.dat", "old");
  // The link text is relative and so resolves from the link's own directory, not from the working
  // directory. A rename over the link's name would turn it into a plain file and leave the target
  // old; the checks below catch both.
  std::filesystem::create_symlink("real/target.dat", dir / "link.dat");
  ASSERT_EQ(writeFileAtomically((dir / "link.dat").string(), "new"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.dat"));
  EXPECT_EQ(readFile(dir / "real" / "target.dat"), "new");
  EXPECT_EQ(namesIn(dir / "real"), std::vector<std::string>{"target.dat"});
}

TEST(AtomicOutput, ReplacedFileKeepsItsPermissionBits) {
  TempDir dir;
  writeFile(dir / "mode.dat", "old");
  ::chmod((dir / "mode.dat").c_str(), 0640);
  // 0640 is neither 0600 nor 0644, the modes new files commonly get, so a match means the bits
  // came from the old file.
  ASSERT_EQ(writeFileAtomically((dir / "mode.dat").string(), "new"), 0);
  struct stat info {};
  ASSERT_EQ(::stat((dir / "mode.dat").c_str(), &info), 0);
  // st_mode also holds the file type; the mask drops it, so 0100640 compares as 0640.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(AtomicOutput, DevicesAreWrittenInPlace) {
  AtomicOutput nullDevice;
  ASSERT_EQ(nullDevice.open("/dev/null"), 0);
  EXPECT_TRUE(nullDevice.isDirect());
  EXPECT_EQ(nullDevice.write("anything"), 0);
  EXPECT_EQ(nullDevice.commit(), 0);

  AtomicOutput full;
  ASSERT_EQ(full.open("/dev/full"), 0);
  // Linux's /dev/full fails every write of data with ENOSPC. The error comes from write itself,
  // not from commit, so the bytes go to the device at once.
  EXPECT_EQ(full.write("anything"), ENOSPC);
  full.abandon();
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

TEST(AtomicOutput, FifoWithoutReaderIsRefusedAtOnce) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  AtomicOutput output;
  // A blocking open for writing would wait here for a reader and hang the test; ENXIO is what a
  // non-blocking one reports.
  EXPECT_EQ(output.open((dir / "pipe").string()), ENXIO);
}

// A killed writer's temporary file is one with the pattern that no writer locks: opening
// the same name again removes it. A living writer's, those of other names, names off the
// pattern, links and directories stay.
TEST(AtomicOutput, OpeningANameRemovesTheTemporaryFilesKilledWritersLeft) {
  TempDir dir;
  const std::string longName(240, 'n');  // cut to 230 bytes in the temporary names
  AtomicOutput living;
  ASSERT_EQ(living.open((dir / "data.csv").string()), 0);
  ASSERT_EQ(living.write("still being written"), 0);
  const std::string livingName = std::filesystem::path(living.temporaryPath()).filename();
  const std::vector<std::string> stale = {".data.csv.k1lled00.tmp", ".data.csv.zz9zz9zz.tmp"};
  // The first six names each miss the pattern in one way: no leading dot, capitals, five
  // characters instead of eight, text after the ending, another target, a doubled ending. The link
  // and the folder match by name but are not regular files, and the living writer's file matches
  // fully, so only its lock protects it.
  const std::vector<std::string> kept = {"data.csv.k1lled01.tmp",
                                         ".data.csv.K1LLED02.tmp",
                                         ".data.csv.short.tmp",
                                         ".data.csv.k1lled03.tmpx",
                                         ".other.csv.k1lled04.tmp",
                                         ".data.csv.k1lled05.tmp.tmp",
                                         ".data.csv.link0000.tmp",
                                         ".data.csv.folder00.tmp",
                                         livingName,
                                         "data.csv",
                                         "precious"};
  for (const std::string& name : stale) writeFile(dir / name, "cut");
  for (const std::string& name : kept) {
    // The living writer's file already exists and must keep its contents, so it is not
    // overwritten; data.csv is not there yet, because that writer has not committed.
    if (!std::filesystem::exists(dir / name)) writeFile(dir / name, "mine");
  }
  std::filesystem::remove(dir / ".data.csv.link0000.tmp");
  std::filesystem::create_symlink("precious", dir / ".data.csv.link0000.tmp");
  std::filesystem::remove(dir / ".data.csv.folder00.tmp");
  std::filesystem::create_directory(dir / ".data.csv.folder00.tmp");
  // The temporary name is 1 + 230 + 1 + 8 + 4 = 244 bytes long, while the target keeps all 240 of
  // its own.
  writeFile(dir / ("." + longName.substr(0, 230) + ".abcdefgh.tmp"), "cut");

  AtomicOutput next;
  // Opening alone does the removal; this writer never writes or commits. It also shows that two
  // writers may hold the same target open at once.
  ASSERT_EQ(next.open((dir / "data.csv").string()), 0);
  AtomicOutput nextLong;
  ASSERT_EQ(nextLong.open((dir / longName).string()), 0);
  for (const std::string& name : stale) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
  EXPECT_FALSE(std::filesystem::exists(dir / ("." + longName.substr(0, 230) + ".abcdefgh.tmp")));
  for (const std::string& name : kept) {
    // symlink_status looks at the link itself, so a removed link is noticed although its target is
    // still there.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(dir / name))) << name;
  }
  EXPECT_EQ(readFile(dir / "precious"), "mine");

  // The living writer is none the worse: its file appears whole.
  ASSERT_EQ(living.write(", and done"), 0);
  ASSERT_EQ(living.commit(), 0);
  EXPECT_EQ(readFile(dir / "data.csv"), "still being written, and done");
}

// A file finished with sync() and renamed later is the file written: a run finishes all
// of its files before it renames any.
TEST(AtomicOutput, SyncedFileIsRenamedWholeAtCommit) {
  TempDir dir;
  writeFile(dir / "data.dat", "old");
  AtomicOutput output;
  ASSERT_EQ(output.open((dir / "data.dat").string()), 0);
  ASSERT_EQ(output.write("new "), 0);
  ASSERT_EQ(output.sync(), 0);
  // After sync the bytes can be read under the temporary name, while the target is still old.
  // Writing may go on afterwards and continues where it stopped.
  EXPECT_EQ(readFile(output.temporaryPath()), "new ");
  EXPECT_EQ(readFile(dir / "data.dat"), "old");
  ASSERT_EQ(output.write("contents"), 0);
  ASSERT_EQ(output.commit(), 0);
  EXPECT_EQ(readFile(dir / "data.dat"), "new contents");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"data.dat"});
}

}  // namespace
}  // namespace pendula

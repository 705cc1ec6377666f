// Numbered files against real files in a temporary directory: how host failures map
// onto error codes, the exact bytes written, the reading of numbers, a full disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "services/files/files.h"
#include "services/runtime/end_request.h"
#include "services/runtime/errors.h"
#include "test_support.h"

namespace pendula {
namespace {

using testing::TempDir;

using testing::errorOf;

using testing::namesIn;

// Opens, prints to, reads from and closes numbered files through a FileTable, each test having its
// own table and temporary directory from the fixture. errorOf turns a raised error into its code,
// or 0 when nothing is raised, so cases can be compared as plain numbers. Output to a regular file
// appears under its name only after closeAllFiles, while closeAllQuietly or the table's
// destruction drops it; tests therefore read the disk after the close. FifoTest extends the
// fixture with a pipe whose reading end the test holds, for writes that lose their reader or have
// to wait.
class FileTableTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (dir / name).string(); }
  // Opens `contents` as input file 1.
  void openInput(const std::string& contents) {
    // Number 1 must be free, so a test that calls this in a loop closes its files at the end of
    // each round.
    testing::writeFile(dir / "in.dat", contents);
    files.openFile(path("in.dat"), 1, FileMode::Input);
  }

  // Members are destroyed in reverse order, so the table goes first and drops unfinished output
  // while the directory object still exists.
  TempDir dir;
  FileTable files;
};

struct OpenCase {
  const char* what;
  FileMode mode;
  // Builds the name from the test's directory as a std::string, which can carry an embedded NUL
  // that a C string would end at.
  std::function<std::string(const TempDir&)> name;
  int code;
};

TEST_F(FileTableTest, HostFailuresOfAnOpenMapOntoErrorCodes) {
  testing::writeFile(dir / "plain.txt", "x");
  std::filesystem::create_directory(dir / "sub");
  const auto in = [](const char* name) {
    return [name](const TempDir& d) { return (d / name).string(); };
  };
  // The host reports ENOENT both for a missing file and for a missing directory on the way to it,
  // yet the codes differ: missing.dat gives 53, nodir/in.dat gives 76. Code 75 stands for a
  // directory used as the name, and 64 for names that are empty, too long or hold a NUL.
  const std::vector<OpenCase> cases{
      {"missing directory, write", FileMode::Output, in("nodir/out.dat"), 76},
      {"missing directory, read", FileMode::Input, in("nodir/in.dat"), 76},
      {"file used as a directory, write", FileMode::Output, in("plain.txt/out.dat"), 76},
      {"file used as a directory, read", FileMode::Input, in("plain.txt/in.dat"), 76},
      {"directory as the name, write", FileMode::Output, in("sub"), 75},
      {"directory as the name, read", FileMode::Input, in("sub"), 75},
      {"missing file, read", FileMode::Input, in("missing.dat"), 53},
      {"empty name, write", FileMode::Output, [](const TempDir&) { return std::string(); }, 64},
      {"empty name, read", FileMode::Input, [](const TempDir&) { return std::string(); }, 64},
      {"NUL in the name", FileMode::Output,
       [](const TempDir& d) { return (d / "a").string() + std::string(1, '\0') + "b"; }, 64},
      {"name too long", FileMode::Output,
       [](const TempDir& d) { return (d / std::string(300, 'n')).string(); }, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = c.name(dir);
    // Each case uses number 1 again without closing anything, which works only because a failed
    // open does not occupy it.
    EXPECT_EQ(errorOf([&] { files.openFile(name, 1, c.mode); }), c.code);
    EXPECT_FALSE(files.isOpen(1)) << "a failed open must leave the number free";
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "a")) << "the name must not be cut at the NUL";
}

TEST_F(FileTableTest, FileNumbersOutsideTheRangeOrInUseAreRefused) {
  for (const int number : {0, -1, 256, 1000}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(errorOf([&] { files.openFile(path("x.dat"), number, FileMode::Output); }), 52);
  }
  // 255 is the highest number accepted, just as 256 above is the first refused. While it is in
  // use, a second open gets 55 even though the file is a different one.
  files.openFile(path("one.dat"), 255, FileMode::Output);
  EXPECT_EQ(errorOf([&] { files.openFile(path("two.dat"), 255, FileMode::Output); }), 55);
  EXPECT_FALSE(std::filesystem::exists(dir / "two.dat"));
  files.closeAllFiles();
  EXPECT_EQ(errorOf([&] { files.openFile(path("two.dat"), 255, FileMode::Output); }), 0)
      << "closing frees the number";
}

TEST_F(FileTableTest, ReadOnlyFilesAreRefusedWithAccessError) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bite for root";
  testing::writeFile(dir / "locked.dat", "1");
  ::chmod(path("locked.dat").c_str(), 0444);
  // Replacing a file by rename needs write permission on the directory only, so a 0444 file would
  // be overwritten unless its own bits were respected.
  EXPECT_EQ(errorOf([&] { files.openFile(path("locked.dat"), 1, FileMode::Output); }), 75);
  ::chmod(path("locked.dat").c_str(), 0);
  EXPECT_EQ(errorOf([&] { files.openFile(path("locked.dat"), 1, FileMode::Input); }), 75);
}

TEST_F(FileTableTest, TooManyOpenFilesIsError67) {
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  // Only the soft limit is lowered; the hard limit stays, so the process may raise it again
  // without privileges. The 32 include descriptors already open, such as the standard streams, so
  // the loop fails well before number 255.
  low.rlim_cur = 32;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  int code = 0;
  for (int number = 1; number <= 255 && code == 0; ++number) {
    code = errorOf(
        [&] { files.openFile(path("f" + std::to_string(number)), number, FileMode::Output); });
  }
  // Frees the descriptors and drops the unfinished files without raising. This and the restored
  // limit come before the check, so a failure there leaves the process usable for later tests.
  files.closeAllQuietly();
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(code, 67);
}

TEST_F(FileTableTest, WrongDirectionAndUnopenedNumbersAreRefused) {
  openInput("1");
  files.openFile(path("out.dat"), 2, FileMode::Output);
  // Code 54 means the file is open in the other direction, 52 that the number is not open or not
  // valid. Both the text and the number form of printItem are tried.
  EXPECT_EQ(errorOf([&] { files.printItem(1, "x"); }), 54);
  EXPECT_EQ(errorOf([&] { files.printItem(1, 1.0f); }), 54);
  EXPECT_EQ(errorOf([&] { files.readNumber(2); }), 54);
  EXPECT_EQ(errorOf([&] { files.printItem(3, "x"); }), 52);
  EXPECT_EQ(errorOf([&] { files.readNumber(3); }), 52);
  EXPECT_EQ(errorOf([&] { files.readNumber(0); }), 52);
}

TEST_F(FileTableTest, OutputReplacesTheOldFileOnlyWhenClosed) {
  testing::writeFile(dir / "old.dat", "old contents");
  files.openFile(path("old.dat"), 1, FileMode::Output);
  files.openFile(path("new.dat"), 2, FileMode::Output);
  files.printItem(1, std::string(200000, 'n'), After::LineEnd);  // past the buffer
  EXPECT_EQ(testing::readFile(dir / "old.dat"), "old contents");
  EXPECT_FALSE(std::filesystem::exists(dir / "new.dat"));
  files.closeAllFiles();
  EXPECT_EQ(testing::readFile(dir / "old.dat"), std::string(200000, 'n') + "\r\n");
  // A file that was opened and never printed to is still created at the close, empty.
  EXPECT_EQ(testing::readFile(dir / "new.dat"), "");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"new.dat", "old.dat"}));
}

// A failure while writing or at the close leaves the old file byte for byte and no
// temporary file; the file takes no more output and its close reports nothing more.
TEST_F(FileTableTest, FailedOutputKeepsTheOldFileAndLeavesNoTemporaryFile) {
  // Beyond the file-size limit a write fails with EFBIG (SIGXFSZ ignored, as the
  // program does); the limit is the test process's own, so it is put back at once.
  ::signal(SIGXFSZ, SIG_IGN);
  struct Case {
    const char* what;
    std::size_t bytes;  // written before the close
    int printCode;      // the error of the print that fills the buffer
    int closeCode;
  } cases[] = {
      {"fails while writing", 300000, 61, 0},
      {"fails at the close", 30000, 0, 61},
  };
  const std::string old = "old complete file\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The old file is written anew for each case, before the limit is lowered, so that the limit
    // cannot touch it.
    testing::writeFile(dir / "l-pend.dat", old);
    files.openFile(path("l-pend.dat"), 1, FileMode::Output);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit low = saved;
    // 20000 bytes is below both totals, so each case must fail; the amount printed decides where.
    // The 30000 bytes all stay in the buffer, so no print fails and the close meets the limit,
    // while 300000 overflow the buffer and a print meets it first.
    low.rlim_cur = 20000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
    int printCode = 0;
    // Each print adds 98 characters and CR LF, 100 bytes in all, so 30000 bytes take 300 prints.
    // The loop stops at the first error, since the file takes no more output after it.
    for (std::size_t done = 0; done < c.bytes && printCode == 0; done += 100) {
      printCode = errorOf([&] { files.printItem(1, std::string(98, 'x'), After::LineEnd); });
    }
    // The close must run while the limit is still low, or the second case would succeed.
    const int closeCode = errorOf([&] { files.closeAllFiles(); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(printCode, c.printCode);
    EXPECT_EQ(closeCode, c.closeCode);
    EXPECT_EQ(testing::readFile(dir / "l-pend.dat"), old);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"l-pend.dat"});
    EXPECT_EQ(files.openCount(), 0);
  }
}

TEST_F(FileTableTest, SettingsLineIsWrittenWithZoneAndCrLf) {
  files.openFile(path("video.dat"), 1, FileMode::Output);
  // The 13 blanks expected between the numbers are the one that follows 3, eleven of padding up to
  // column 14, and the sign place in front of 2.7.
  files.printItem(1, 3.0f, After::NextZone);
  files.printItem(1, 2.7f, After::LineEnd);
  files.closeAllFiles();
  // " 3 " and blanks up to column 14, then " 2.7 " from column 15: 19 bytes, CR LF.
  EXPECT_EQ(testing::readFile(dir / "video.dat"), " 3" + std::string(13, ' ') + "2.7 \r\n");
}

TEST_F(FileTableTest, ZonesFollowTheFilesOwnColumnWithoutLineWidth) {
  files.openFile(path("zones.dat"), 1, FileMode::Output);
  files.printItem(1, std::string(14, 'a'), After::NextZone);  // a full zone: on to column 29
  files.printItem(1, "b", After::LineEnd);
  // The line end set the column back to 1, so zones are counted afresh on this line.
  files.printItem(1, std::string(20, 'c'), After::NextZone);  // past column 15: on to 29
  files.printItem(1, "d", After::NextZone);
  files.printItem(1, std::string(60, 'e'), After::NextZone);  // no line width: no line end
  files.printItem(1, "f");
  files.printItem(1, "g", After::LineEnd);
  files.closeAllFiles();
  const std::string expected = std::string(14, 'a') + std::string(14, ' ') + "b\r\n" +
                               std::string(20, 'c') + std::string(8, ' ') + "d" +
                               std::string(13, ' ') + std::string(60, 'e') + std::string(10, ' ') +
                               "fg\r\n";
  EXPECT_EQ(testing::readFile(dir / "zones.dat"), expected);
}

TEST_F(FileTableTest, LargeOutputIsWrittenCompletely) {
  files.openFile(path("big.dat"), 1, FileMode::Output);
  std::string expected;
  // The lines are 8 to 12 bytes long and come to 228890 bytes, so the buffer fills repeatedly and
  // at uneven places; a piece lost or doubled at a boundary would show in the comparison.
  for (int line = 0; line < 20000; ++line) {
    const std::string text = "line " + std::to_string(line);
    files.printItem(1, text, After::LineEnd);
    expected += text + "\r\n";
  }
  files.closeAllFiles();
  EXPECT_EQ(testing::readFile(dir / "big.dat"), expected);
}

// The end after an error (a quiet close, the table going) never makes unfinished
// output final: the old file stays, a new name is not created.
TEST_F(FileTableTest, UnfinishedOutputIsDroppedByAQuietClose) {
  testing::writeFile(dir / "old.dat", "old\r\n");
  {
    FileTable scoped;
    scoped.openFile(path("old.dat"), 1, FileMode::Output);
    // This is more than the buffer holds, so part of it has already been written out when the
    // table is destroyed; that part must vanish too.
    scoped.printItem(1, std::string(100000, 'x'), After::LineEnd);
    scoped.openFile(path("left.dat"), 2, FileMode::Output);
    scoped.printItem(2, "half", After::Nothing);
  }
  files.openFile(path("quiet.dat"), 1, FileMode::Output);
  files.printItem(1, "also dropped");
  files.closeAllQuietly();
  EXPECT_EQ(files.openCount(), 0);
  EXPECT_EQ(testing::readFile(dir / "old.dat"), "old\r\n");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"old.dat"});
}

struct ReadCase {
  const char* contents;
  std::vector<float> numbers;  // then error 62
};

TEST_F(FileTableTest, NumbersAreReadItemByItemThenPastTheEndIs62) {
  // Blanks around a comma belong to the comma, so "4 , 5" holds two items, while two commas in a
  // row enclose an empty item that reads as 0. Empty lines give no item: the doubled line end
  // before 4 adds no zero. Separators left at the end do not start another item either, so the
  // next read gives 62.
  const std::vector<ReadCase> cases{
      {"3,5\r\n  2.7", {3.0f, 5.0f, 2.7f}},
      {" 3 \r\n", {3.0f}},
      {" 3            2.7 \r\n", {3.0f, 2.7f}},
      {"1\n2\r3\r\n\r\n4", {1.0f, 2.0f, 3.0f, 4.0f}},
      {"4 , 5,6 7", {4.0f, 5.0f, 6.0f, 7.0f}},
      {"1,,2", {1.0f, 0.0f, 2.0f}},
      {"\t8\t", {8.0f}},
      {"", {}},
      {" \r\n \t\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.contents)));
    openInput(c.contents);
    for (const float expected : c.numbers) EXPECT_EQ(files.readNumber(1), expected);
    EXPECT_EQ(errorOf([&] { files.readNumber(1); }), 62);
    EXPECT_EQ(errorOf([&] { files.readNumber(1); }), 62) << "the end stays the end";
    files.closeAllFiles();
  }
}

TEST_F(FileTableTest, ConversionErrorsPropagateAndReadingGoesOnAfterThem) {
  // The failed item is taken up together with its separator, so the read after "1.5%" returns 7
  // instead of failing again. 1E40 is well formed but beyond the range of a float, about 3.4E38,
  // and gives 6 rather than 13.
  openInput("1.5%,7\r\n1E40 9");
  EXPECT_EQ(errorOf([&] { files.readNumber(1); }), 13);
  EXPECT_EQ(files.readNumber(1), 7.0f);
  EXPECT_EQ(errorOf([&] { files.readNumber(1); }), 6);
  EXPECT_EQ(files.readNumber(1), 9.0f);
}

TEST_F(FileTableTest, InputIsReadWholeAtOpen) {
  openInput("1,2");
  std::filesystem::remove(dir / "in.dat");
  EXPECT_EQ(files.readNumber(1), 1.0f);
  EXPECT_EQ(files.readNumber(1), 2.0f);
}

TEST_F(FileTableTest, ReadingAnyContentEndsWithoutHanging) {
  // The first string gets an explicit length because a C string would end at its first NUL. The
  // two long ones cover 5000 empty items and a single item of 5000 characters.
  const std::vector<std::string> contents{
      std::string("\0\0\0", 3), "\x01\xff,\x1a\r\r\r,,,", "\"3\",\"x", "&H&O&,-.-,e+,", "\r",
      std::string(5000, ','),   std::string(5000, 'x'),
  };
  for (const auto& text : contents) {
    SCOPED_TRACE(::testing::PrintToString(text.substr(0, 20)));
    openInput(text);
    // Every read takes up at least one byte, so the end comes within size + 1 reads.
    int code = 0;
    // Only 62 ends the loop early. Malformed items may raise other codes on the way, and those
    // count as reads like the successful ones.
    for (std::size_t reads = 0; reads <= text.size() + 1 && code != 62; ++reads) {
      code = errorOf([&] { files.readNumber(1); });
    }
    EXPECT_EQ(code, 62);
    files.closeAllFiles();
  }
}

TEST_F(FileTableTest, FullDiskIsReportedAtCloseAfterEveryFileIsClosed) {
  files.openFile("/dev/full", 1, FileMode::Output);
  files.openFile(path("other.dat"), 2, FileMode::Output);
  // Opening the device succeeds and this short text stays in the buffer, so the print raises
  // nothing and the failure appears at the close. File 2 must still be finished then, although
  // file 1 has failed.
  files.printItem(1, "lost", After::LineEnd);
  files.printItem(2, "kept", After::LineEnd);
  EXPECT_EQ(errorOf([&] { files.closeAllFiles(); }), 61);
  EXPECT_EQ(files.openCount(), 0);
  EXPECT_EQ(testing::readFile(dir / "other.dat"), "kept\r\n");
}

TEST_F(FileTableTest, FullDiskIsReportedByPrintWhenTheBufferFills) {
  files.openFile("/dev/full", 1, FileMode::Output);
  int code = 0;
  // The bound allows 10000 prints of 102 bytes, far more than the buffer holds, and merely keeps
  // the test from running on if no error ever comes.
  for (int line = 0; line < 10000 && code == 0; ++line) {
    code = errorOf([&] { files.printItem(1, std::string(100, 'x'), After::LineEnd); });
  }
  EXPECT_EQ(code, 61);
  EXPECT_EQ(errorOf([&] { files.closeAllFiles(); }), 0) << "what failed was reported once";
}

TEST_F(FileTableTest, QuietCloseNeverRaises) {
  files.openFile("/dev/full", 1, FileMode::Output);
  // The text is still in the buffer here, so a normal close would raise 61, as the earlier test
  // shows.
  files.printItem(1, "lost");
  EXPECT_NO_THROW(files.closeAllQuietly());
  EXPECT_EQ(files.openCount(), 0);
}

}  // namespace
}  // namespace pendula

namespace pendula {
namespace {

// A FIFO whose reader is this test: opened for reading first, so the writer's open
// finds a reader.
class FifoTest : public FileTableTest {
 protected:
  // With SIGPIPE ignored, a write to a pipe that has lost its reader returns EPIPE instead of
  // killing the test process.
  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    // O_NONBLOCK lets this open return at once although no writer exists yet; a blocking one would
    // wait for a writer that only this same thread could provide.
    reader_ = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader_, 0);
  }
  void TearDown() override { closeReader(); }
  void closeReader() {
    if (reader_ >= 0) ::close(reader_);
    // The -1 makes a second call do nothing, which is needed when a test closes the reader itself
    // and TearDown then calls this again.
    reader_ = -1;
  }
  int reader_ = -1;
};

TEST_F(FifoTest, ReaderThatLeavesIsADeviceErrorNotASignal) {
  files.openFile(path("fifo"), 1, FileMode::Output);
  files.printItem(1, "first", After::LineEnd);
  closeReader();
  int code = 0;
  // Up to 2000 prints of 100 bytes make sure the buffer is written out, since the lost reader is
  // noticed only when bytes reach the pipe.
  for (int line = 0; line < 2000 && code == 0; ++line) {
    code = errorOf([&] { files.printItem(1, std::string(98, 'x'), After::LineEnd); });
  }
  EXPECT_EQ(code, 57);
  EXPECT_EQ(errorOf([&] { files.closeAllFiles(); }), 0) << "what failed was reported once";
  EXPECT_EQ(::access(path("fifo").c_str(), F_OK), 0) << "the FIFO itself stays";
}

// The end request is global to the process, so each case runs in a child of its own.
TEST_F(FifoTest, EndRequestStopsAWriteThatWaitsOnAFullFifo) {
  // The threadsafe style starts the test program again for the child, which runs SetUp anew and so
  // has a FIFO and reader of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        files.openFile(path("fifo"), 1, FileMode::Output);
        requestEnd();
        // More than the FIFO holds: the write must wait for a reader that never reads.
        const int capacity = ::fcntl(reader_, F_GETPIPE_SZ);
        try {
          // The size exceeds the pipe's capacity and the table's buffer together, so the write
          // cannot finish. The reader stays open, which rules out a broken pipe, and the end was
          // requested beforehand, so no other thread or signal is needed to break the wait.
          files.printItem(1, std::string(static_cast<std::size_t>(capacity) + 70000, 'w'));
          std::exit(1);  // the write must not succeed with nobody reading
        } catch (const ProgramEnd&) {
          // The exit codes keep the outcomes apart: 7 when the end request stopped the write and
          // the file is still open, 2 when it stopped but the file is no longer counted as open, 1
          // when the write completed.
          std::exit(files.openCount() == 1 ? 7 : 2);
        }
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace pendula

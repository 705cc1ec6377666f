// Where a collection's outputs go: all of a run's files replaced together or none, the
// default names that never replace a file without --force, and "-" for standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lab/record/sha256.h"
#include "scenarios/spawned_process.h"
#include "test_support.h"

// posix_spawn takes the child's environment as an argument; runIntoAClosedPipe passes this one, so
// the run sees the same variables as the test.
extern char** environ;

namespace pendula::testing {
namespace {

namespace fs = std::filesystem;

// The fixed words go in front, so {"--store", "8"} becomes collect --model program --quiet --store
// 8. Several tests compare standard error with an exact text or with nothing, so the run has to be
// quiet.
std::vector<std::string> collect(std::vector<std::string> options) {
  options.insert(options.begin(), {"collect", "--model", "program", "--quiet"});
  return options;
}

// A directory's names beside the run's own captured streams.
std::vector<std::string> names(const fs::path& directory) { return namesIn(directory); }

// A run whose CSV goes into a FIFO that the test reads: the run cannot end before the
// test has read the FIFO to its end, so a change to the directory made before that
// happens mid-run.
class FifoReader {
 public:
  // A failed mkfifo shows up through opened(): with nothing at the path, open fails as well.
  // O_NONBLOCK lets the reading end open at once; a blocking open would wait for a writer that the
  // test has not started yet.
  explicit FifoReader(const fs::path& path) {
    ::mkfifo(path.c_str(), 0600);
    // Open before the run, so that the run's non-blocking open finds a reader.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  ~FifoReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  // To be checked before the run starts: without a reader, the run's non-blocking open of the FIFO
  // would fail.
  bool opened() const { return fd_ >= 0; }
  // Waits for the first bytes, reading none: the run has opened every output, and it
  // cannot write more than the FIFO holds until the test reads.
  bool firstBytes() { return ready() && (readable_ & POLLIN) != 0; }
  // Reads until the writer closes its end.
  bool toTheEnd() {
    char buffer[1 << 16];
    // read gives 0 once no writer holds the FIFO, but also before a writer has come, so
    // firstBytes() must have succeeded first. EAGAIN means that the FIFO is empty with the writer
    // still there: ready() then waits for more, and a minute without any ends the loop with false.
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got == 0) return true;
      if (got > 0) continue;
      if (errno != EAGAIN && errno != EINTR) return false;
      if (!ready()) return false;
    }
  }

 private:
  // Waits for bytes or the writer's end, at most a minute.
  bool ready() {
    // poll reports a hang-up even though only POLLIN is asked for. A writer that closes without
    // writing therefore makes ready() true while firstBytes(), which looks for POLLIN itself,
    // stays false.
    pollfd waiting{fd_, POLLIN, 0};
    const int count = ::poll(&waiting, 1, 60000);
    readable_ = count > 0 ? waiting.revents : 0;
    return count > 0;
  }

  // The events of the last poll, or 0 after a timeout or an error, so that no earlier answer
  // lingers.
  short readable_ = 0;
  int fd_ = -1;
};

// The CSV of 20000 rows cannot fit in the FIFO: six cells a row are at least 12 bytes with their
// separators, 240000 bytes against the 65536 that a Linux pipe holds by default. The run thus
// stands still while R.dat is swapped for a directory, and meets the directory only when it puts
// its files in place.
TEST(CollectAllOrNone, ATargetThatBecomesADirectoryMidRunLeavesEveryFileAsItWas) {
  TempDir dir;
  writeFile(dir / "L.dat", "old left");
  writeFile(dir / "R.dat", "old right");
  writeFile(dir / "run.json", "old record");
  FifoReader fifo(dir / "C.csv");
  ASSERT_TRUE(fifo.opened());
  SpawnedProcess::Options options;
  options.directory = dir.path();
  options.errors = dir / ".stderr";
  SpawnedProcess run(
      {PENDULA_BINARY, "collect", "--model", "ode", "--quiet", "--store", "20000", "--left",
       "L.dat", "--right", "R.dat", "--csv", "C.csv", "--record", "run.json"},
      options);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(fifo.firstBytes());
  // The file has to go first, since a directory cannot be created over it. Both steps come before
  // toTheEnd(), which lets the run go on to its end.
  fs::remove(dir / "R.dat");
  fs::create_directory(dir / "R.dat");
  ASSERT_TRUE(fifo.toTheEnd());
  const std::optional<int> status = run.wait(std::chrono::seconds(60));
  ASSERT_TRUE(status.has_value());
  // Status 1 is a run that failed under way; the refusals in the tests below, made before anything
  // is written, give 2.
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(readFile(dir / ".stderr"),
            "Pendula: cannot write \"R.dat\": Is a directory; no file was replaced\n");
  // Nothing is wrong with L.dat or run.json as targets. They keep their old text because one
  // failing target holds back all of them.
  EXPECT_EQ(readFile(dir / "L.dat"), "old left");
  EXPECT_EQ(readFile(dir / "run.json"), "old record");
  EXPECT_TRUE(fs::is_directory(dir / "R.dat"));
  fs::remove(dir / ".stderr");
  // No temporary file is left behind.
  EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"C.csv", "L.dat", "R.dat", "run.json"}));
}

// The cases set a default name that is taken against the ways to allow it. With --left l.dat only
// the right default can collide; --no-right leaves r-pend.dat out of the run; --force, or naming
// l-pend.dat outright, permits the replacement.
TEST(CollectDefaults, ADefaultNameNeverReplacesAFileWithoutForce) {
  struct Case {
    const char* existing;  // made before the run
    std::vector<std::string> options;
    int status;
    bool replaced;  // the existing file holds the run afterwards
    // The whole of standard error, so an empty text demands a silent run.
    const char* message;
  } cases[] = {
      {"l-pend.dat",
       {"--store", "8"},
       2,
       false,
       "Pendula: \"l-pend.dat\" is there already and --left does not name it: give --force to "
       "replace it, --left FILE or --no-left\n"},
      {"r-pend.dat",
       {"--store", "8", "--left", "l.dat"},
       2,
       false,
       "Pendula: \"r-pend.dat\" is there already and --right does not name it: give --force to "
       "replace it, --right FILE or --no-right\n"},
      {"r-pend.dat", {"--store", "8", "--no-right"}, 0, false, ""},
      {"l-pend.dat", {"--store", "8", "--force"}, 0, true, ""},
      {"l-pend.dat", {"--store", "8", "--left", "l-pend.dat"}, 0, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    TempDir dir;
    writeFile(dir / c.existing, "old");
    const RunResult result = runPendula(dir.path(), collect(c.options));
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.stderrText, c.message);
    const std::string held = readFile(dir / c.existing);
    EXPECT_EQ(held != "old", c.replaced) << held;
    // A refused run writes nothing at all.
    if (c.status == 2) {
      // In the second case this also shows that l.dat, a free name, was not written before the
      // refusal over r-pend.dat.
      EXPECT_EQ(names(dir.path()), std::vector<std::string>{c.existing});
    }
  }
}

TEST(CollectDefaults, ALinkUnderADefaultNameIsAFileThereAlready) {
  TempDir dir;
  // The link's target does not exist, so a check that follows links would find nothing there. The
  // name itself has to count as taken.
  fs::create_symlink("nowhere/l.dat", dir / "l-pend.dat");
  const RunResult result = runPendula(dir.path(), collect({"--store", "8", "--no-right"}));
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.stderrText.find("\"l-pend.dat\" is there already"), std::string::npos)
      << result.stderrText;
  EXPECT_TRUE(fs::is_symlink(dir / "l-pend.dat"));
}

TEST(CollectStandardOutput, DashAndDevStdoutStreamTheFileThatANameWouldHold) {
  TempDir dir;
  // The reference files come from a run with the same 300 samples as the piped ones. The
  // comparison is byte for byte, so the two --store values must change together.
  const RunResult file = runPendula(
      dir.path(), collect({"--store", "300", "--csv", "s.csv", "--left", "l.dat", "--no-right"}));
  ASSERT_EQ(file.status, 0) << file.stderrText;
  struct Case {
    std::vector<std::string> options;
    std::string expected;
  } cases[] = {
      {{"--csv", "-", "--no-left", "--no-right"}, readFile(dir / "s.csv")},
      {{"--csv", "/dev/stdout", "--no-left", "--no-right"}, readFile(dir / "s.csv")},
      {{"--left", "-", "--no-right"}, readFile(dir / "l.dat")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> options = {"--store", "300"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    const RunResult piped = runPendulaPiped(dir.path(), collect(options));
    EXPECT_EQ(piped.status, 0) << piped.stderrText;
    EXPECT_EQ(piped.stdoutText, c.expected);
    EXPECT_EQ(piped.stderrText, "");
  }
  // Nothing was written under a name "-".
  EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"l.dat", "s.csv"}));
}

// A run whose standard output is a pipe that nobody reads, as `pendula ... | head` once
// head has gone: its exit status and its standard error.
std::pair<int, std::string> runIntoAClosedPipe(const fs::path& directory,
                                               std::vector<std::string> arguments) {
  // ends[0] is the reading end and ends[1] the writing end. The reading end is closed before the
  // spawn, so even the child's first write finds no reader.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {-1, ""};
  ::close(ends[0]);
  const fs::path errors = directory / ".stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Both pipe ends are close-on-exec, but the copy that dup2 makes on descriptor 1 is not, so the
  // child keeps the pipe as its standard output alone.
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The actions run in the order they were added: the error file is opened before the change of
  // directory, so a relative path to it still starts from the test's own directory.
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  arguments.insert(arguments.begin(), PENDULA_BINARY);
  std::vector<char*> argv;
  // argv points into the strings of `arguments`, so the program name has to be inserted before
  // this loop; a later insert would move the strings.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, PENDULA_BINARY, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  // posix_spawn returns the error number itself, 0 for success. After a failure there is no child
  // to wait for.
  if (spawned != 0) return {-1, ""};
  int status = 0;
  ::waitpid(pid, &status, 0);
  const std::string text = readFile(errors);
  // Removed so that a caller's listing of the directory shows only what the run left.
  fs::remove(errors);
  // A run killed by a signal, as SIGPIPE does by default, comes back as -1. A status of 1
  // therefore proves that the run outlived the broken pipe and reported it itself.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

TEST(CollectStandardOutput, AStreamNobodyReadsFailsTheRunAndReplacesNoFile) {
  TempDir dir;
  writeFile(dir / "l.dat", "old");
  const auto [status, errors] = runIntoAClosedPipe(
      dir.path(), collect({"--store", "2000", "--csv", "-", "--left", "l.dat", "--no-right"}));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(errors, "Pendula: cannot write to standard output: Broken pipe\n");
  EXPECT_EQ(readFile(dir / "l.dat"), "old");
  EXPECT_EQ(names(dir.path()), std::vector<std::string>{"l.dat"});
}

// The hash and the size are taken over the bytes that came through the pipe, and the record must
// give the same for "-". Outputs are looked up by position: the left file is 0 and the CSV 1.
TEST(CollectStandardOutput, TheRecordKeepsTheStreamsHashUnderTheNameDash) {
  TempDir dir;
  const RunResult piped =
      runPendulaPiped(dir.path(), collect({"--store", "100", "--csv", "-", "--left", "l.dat",
                                           "--no-right", "--record", "run.json"}));
  ASSERT_EQ(piped.status, 0) << piped.stderrText;
  const nlohmann::json record = nlohmann::json::parse(readFile(dir / "run.json"));
  lab::Sha256 hash;
  hash.update(piped.stdoutText);
  ASSERT_EQ(record["outputs"].size(), 2u);
  EXPECT_EQ(record["outputs"][1]["role"], "csv");
  EXPECT_EQ(record["outputs"][1]["path"], "-");
  EXPECT_EQ(record["outputs"][1]["bytes"], piped.stdoutText.size());
  EXPECT_EQ(record["outputs"][1]["sha256"], hash.hexDigest());
  EXPECT_EQ(record["outputs"][0]["path"], "l.dat");
}

// Each case is refused before any output: status 2, nothing on standard output and an empty
// directory. "/dev/stdout" counts as the same target as "-", which the second case shows by mixing
// the two.
TEST(CollectStandardOutput, WhatCannotGoToStandardOutputIsRefused) {
  struct Case {
    std::vector<std::string> options;
    const char* message;
  } cases[] = {
      {{"--csv", "-", "--left", "-", "--no-right"},
       "Pendula: --left and --csv both go to standard output: give one of them a file name\n"},
      {{"--right", "/dev/stdout", "--csv", "-", "--no-left"},
       "Pendula: --right and --csv both go to standard output: give one of them a file name\n"},
      {{"--no-left", "--no-right", "--csv", "s.csv", "--record", "-"},
       "Pendula: --record needs a file: a record names its files from where it lies, and "
       "standard output lies nowhere\n"},
      {{"--no-left", "--no-right", "--csv", "-", "--section", "--plot", "s.png"},
       "Pendula: --plot of a section needs --csv FILE\n"},
      {{"--no-right", "--left", "-", "--plot", "s.png"},
       "Pendula: --plot needs a file to draw: --csv, --right or --left\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    TempDir dir;
    const RunResult result = runPendulaPiped(dir.path(), collect(c.options));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.stderrText, c.message);
    EXPECT_EQ(result.stdoutText, "");
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{});
  }
}

// The stream cannot be drawn afterwards, but r.dat can, so --plot is accepted here, unlike the
// case above where --left - is the only output.
TEST(CollectStandardOutput, APlotDrawsTheFileBesideTheStream) {
  TempDir dir;
  const RunResult piped =
      runPendulaPiped(dir.path(), collect({"--store", "500", "--csv", "-", "--no-left", "--right",
                                           "r.dat", "--plot", "r.png"}));
  ASSERT_EQ(piped.status, 0) << piped.stderrText;
  // A PNG file starts with the byte 0x89 and the letters PNG. The hex escape ends at the P, which
  // is no hex digit.
  EXPECT_EQ(readFile(dir / "r.png").substr(0, 4), "\x89PNG");
  EXPECT_EQ(piped.stdoutText.rfind("# pendula ", 0), 0u);
}

}  // namespace
}  // namespace pendula::testing

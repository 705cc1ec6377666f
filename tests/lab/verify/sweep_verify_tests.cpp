// `pendula verify` of a sweep's record beyond the common case: a PDF checked by its size,
// its hash and the run's bytes but for the creation date; an output that is no regular
// file; a recorded block size the verify does not take; a verify under mpirun; and the
// private directory a killed verify leaves, which the next verify removes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "scenarios/spawned_process.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// An environment variable for the programs the test starts, put back afterwards.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvironmentVariable() {
    if (previous_) {
      setenv(name_, previous_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

std::vector<std::string> sweepArguments(std::vector<std::string> options, const std::string& output,
                                        const std::string& record) {
  options.insert(options.begin(), {"sweep", "--model", "program"});
  options.insert(options.end(), {"-o", output, "--record", record});
  return options;
}

json readJson(const fs::path& path) { return json::parse(readFile(path)); }
void writeJson(const fs::path& path, const json& value) { writeFile(path, value.dump(2)); }

// The names in `directory` that a verify's private directory has.
std::vector<std::string> verifyDirectoriesIn(const fs::path& directory) {
  std::vector<std::string> names;
  for (const std::string& name : namesIn(directory)) {
    if (name.rfind("pendula-verify-", 0) == 0) names.push_back(name);
  }
  return names;
}

// The program's own lines of `errors`, without the leak checker's report of its
// suppressions that a sanitized build adds after drawing a picture.
std::string programLines(const std::string& errors) {
  return errors.substr(0, errors.find("-----------------------------------------------------\n"
                                      "Suppressions used:"));
}

// `arguments` started with the program's output in `directory`, waited for up to a
// minute: a verify that waits or reads for ever fails the test instead of holding it.
RunResult runWithin(const fs::path& directory, std::vector<std::string> arguments,
                    const std::vector<std::string>& environment = {}) {
  SpawnedProcess::Options options;
  options.directory = directory;
  options.environment = environment;
  options.output = directory / ".run-out";
  options.errors = directory / ".run-errors";
  RunResult result;
  {
    SpawnedProcess run(std::move(arguments), options);
    result.status = run.wait(std::chrono::seconds(60)).value_or(-2);
  }
  result.stdoutText = readFile(options.output);
  result.stderrText = readFile(options.errors);
  fs::remove(options.output);
  fs::remove(options.errors);
  return result;
}

TEST(SweepVerify, APdfIsCheckedBySizeHashAndTheRunButForItsCreationDate) {
  const std::vector<std::string> sweep = sweepArguments(
      {"--vary", "coupling=0:0.4:3", "--store", "20", "--measure", "lyapunov", "--plot", "p.pdf"},
      "m.csv", "r.json");
  const std::string agrees =
      "m.csv: identical\np.pdf: identical to the run but for its creation date; size and "
      "SHA-256 as recorded\n";
  struct Case {
    const char* what;
    const char* timeZone;  // of the sweep; the verify runs in UTC
    std::function<void(const fs::path&)> change;
    int status;
    std::string verdict;
  } cases[] = {
      {"as the sweep drew it", "UTC0", [](const fs::path&) {}, 0, agrees},
      // "+05'30" where UTC has "Z": a longer date, and the offsets after it move.
      {"drawn in another time zone", "IST-5:30", [](const fs::path&) {}, 0, agrees},
      {"missing", "UTC0", [](const fs::path& d) { fs::remove(d / "p.pdf"); }, 1,
       "m.csv: identical\np.pdf: missing\n"},
      {"cut short", "UTC0",
       [](const fs::path& d) { writeFile(d / "p.pdf", readFile(d / "p.pdf").substr(0, 1000)); }, 1,
       "m.csv: identical\np.pdf: 1000 bytes, the record says "},
      {"garbage of its size", "UTC0",
       [](const fs::path& d) {
         writeFile(d / "p.pdf", std::string(fs::file_size(d / "p.pdf"), 'x'));
       },
       1, "m.csv: identical\np.pdf: differs from the run beyond its creation date\n"},
      {"a changed byte in its drawing", "UTC0",
       [](const fs::path& d) {
         std::string bytes = readFile(d / "p.pdf");
         const std::size_t stream = bytes.find("stream\n");
         ASSERT_NE(stream, std::string::npos);
         bytes[stream + 20] = static_cast<char>(bytes[stream + 20] ^ 0x01);
         writeFile(d / "p.pdf", bytes);
       },
       1, "m.csv: identical\np.pdf: differs from the run beyond its creation date\n"},
      {"another SHA-256 in the record", "UTC0",
       [](const fs::path& d) {
         json record = readJson(d / "r.json");
         for (json& output : record["outputs"]) {
           if (output["role"] == "plot") output["sha256"] = std::string(64, '0');
         }
         writeJson(d / "r.json", record);
       },
       1,
       "m.csv: identical\np.pdf: identical to the run but for its creation date, but not to the "
       "SHA-256 in the record\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    {
      const EnvironmentVariable zone("TZ", c.timeZone);
      const RunResult swept = runPendula(dir.path(), sweep);
      ASSERT_EQ(swept.status, 0) << swept.stderrText;
    }
    c.change(dir.path());
    const EnvironmentVariable zone("TZ", "UTC0");
    const RunResult verified = runPendula(dir.path(), {"verify", "r.json"});
    EXPECT_EQ(verified.status, c.status) << verified.stderrText;
    EXPECT_EQ(verified.stdoutText.rfind(c.verdict, 0), 0u) << verified.stdoutText;
    EXPECT_EQ(programLines(verified.stderrText), "");
  }
  // The format goes by the extension in any case.
  TempDir dir;
  ASSERT_EQ(runPendula(dir.path(), sweepArguments({"--vary", "coupling=0:0.4:3", "--store", "20",
                                                   "--measure", "lyapunov", "--plot", "P.PDF"},
                                                  "m.csv", "r.json"))
                .status,
            0);
  const RunResult upper = runPendula(dir.path(), {"verify", "r.json"});
  EXPECT_EQ(upper.status, 0) << upper.stdoutText;
  EXPECT_NE(upper.stdoutText.find("P.PDF: identical to the run but for its creation date"),
            std::string::npos)
      << upper.stdoutText;
}

TEST(SweepVerify, AnOutputThatIsNoRegularFileIsNotRead) {
  TempDir dir, tmp;
  const RunResult swept = runPendula(
      dir.path(),
      sweepArguments({"--vary", "coupling=0:0.4:3", "--store", "20", "--measure", "range"}, "m.h5",
                     "r.json"));
  ASSERT_EQ(swept.status, 0) << swept.stderrText;
  fs::remove(dir / "m.h5");
  ASSERT_EQ(mkfifo((dir / "m.h5").c_str(), 0600), 0);
  const RunResult fifo = runWithin(dir.path(), {PENDULA_BINARY, "verify", "r.json"},
                                   {"TMPDIR=" + tmp.path().string()});
  EXPECT_EQ(fifo.status, 1) << fifo.stderrText;
  EXPECT_EQ(fifo.stdoutText, "m.h5: not a regular file\n");
  json record = readJson(dir / "r.json");
  record["outputs"][0]["path"] = "/dev/zero";
  writeJson(dir / "r.json", record);
  const RunResult zero = runWithin(dir.path(), {PENDULA_BINARY, "verify", "r.json"},
                                   {"TMPDIR=" + tmp.path().string()});
  EXPECT_EQ(zero.status, 1) << zero.stderrText;
  EXPECT_EQ(zero.stdoutText, "/dev/zero: not a regular file\n");
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

// Whether a regular file under `directory` has more than `bytes` bytes.
bool holdsFileLargerThan(const fs::path& directory, std::uintmax_t bytes) {
  std::error_code error;
  for (fs::recursive_directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code gone;  // the sweep may rename or remove it meanwhile
    if (entry->is_regular_file(gone) && entry->file_size(gone) > bytes && !gone) return true;
  }
  return false;
}

// A small sweep's record r.json with its output m.csv (or `output`) in `directory`.
void sweepWithRecord(const fs::path& directory, const std::string& output = "m.csv") {
  const RunResult swept =
      runPendula(directory, sweepArguments({"--vary", "coupling=0:0.4:5", "--store", "30",
                                            "--measure", "lyapunov", "--threads", "1"},
                                           output, "r.json"));
  ASSERT_EQ(swept.status, 0) << swept.stderrText;
}

TEST(SweepVerify, ARecordedBlockSizeIsNotTheVerifysOwn) {
  TempDir dir, tmp;
  sweepWithRecord(dir.path());
  // 20 million points in blocks of the whole grid, as a record may say: the block alone
  // would take gigabytes before the first point is written.
  json record = readJson(dir / "r.json");
  record["options"]["vary"] = {"coupling=0:0.4:5000", "drive-amplitude=0:1:4000"};
  record["options"]["store"] = "100";
  record["options"]["measure"] = {"range"};
  record["options"]["block-points"] = 100000000;
  writeJson(dir / "r.json", record);
  std::vector<std::string> arguments = {PENDULA_BINARY, "verify", "r.json"};
#if !defined(__SANITIZE_ADDRESS__)
  // Far less room than such a block takes; the sanitizer's shadow memory needs more.
  arguments.insert(arguments.begin(), {"/bin/sh", "-c", "ulimit -d 1048576 && exec \"$@\"", "sh"});
#endif
  SpawnedProcess::Options options;
  options.directory = dir.path();
  options.environment = {"TMPDIR=" + tmp.path().string(), "OMP_NUM_THREADS=2"};
  options.errors = dir / "errors.txt";
  SpawnedProcess run(arguments, options);
  ASSERT_TRUE(run.started());
  // The runner's own blocks: the first rounds reach the file long before the grid's end.
  ASSERT_TRUE(eventually([&] { return holdsFileLargerThan(tmp.path(), 65536) || !run.running(); },
                         std::chrono::seconds(120)));
  ASSERT_TRUE(run.running()) << readFile(dir / "errors.txt");
  run.signal(SIGTERM);
  EXPECT_EQ(run.wait(std::chrono::seconds(60)), std::optional<int>(128 + SIGTERM));
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(SweepVerify, UnderMpirunTheRanksShareOneVerify) {
#if !__has_include(<mpi.h>)
  GTEST_SKIP() << "built without MPI";
#endif
  const std::optional<fs::path> mpirun = findProgram("mpirun");
  if (!mpirun) GTEST_SKIP() << "no mpirun";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
    int status;
    const char* verdict;  // the beginning of stdout, which holds one line
  } cases[] = {
      {"as recorded", [](const fs::path&) {}, 0, "m.h5: identical\n"},
      {"a changed byte",
       [](const fs::path& d) {
         std::string bytes = readFile(d / "m.h5");
         bytes[1000] = static_cast<char>(bytes[1000] ^ 0x20);
         writeFile(d / "m.h5", bytes);
       },
       1, "m.h5: byte 1001 differs: the run gives 0x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir, tmp;
    sweepWithRecord(dir.path(), "m.h5");
    c.change(dir.path());
    std::vector<std::string> arguments = {mpirun->string(), "--oversubscribe", "-n", "2"};
    if (geteuid() == 0) arguments.push_back("--allow-run-as-root");
    arguments.insert(arguments.end(), {PENDULA_BINARY, "verify", "r.json"});
    // The ranks' leak checks are off: Open MPI keeps its own allocations to the end.
    const RunResult verified = runWithin(
        dir.path(), arguments, {"ASAN_OPTIONS=detect_leaks=0", "TMPDIR=" + tmp.path().string()});
    EXPECT_EQ(verified.status, c.status) << verified.stderrText;
    EXPECT_EQ(verified.stdoutText.rfind(c.verdict, 0), 0u) << verified.stdoutText;
    EXPECT_EQ(std::count(verified.stdoutText.begin(), verified.stdoutText.end(), '\n'), 1)
        << verified.stdoutText;
    EXPECT_EQ(verifyDirectoriesIn(tmp.path()), std::vector<std::string>{});
  }
}

// A directory as another verify would hold it: named like a verify's, locked by this test.
class LockedDirectory {
 public:
  explicit LockedDirectory(const fs::path& path) {
    fs::create_directory(path);
    fd_ = open((path / "lock").c_str(), O_WRONLY | O_CREAT, 0600);
    locked_ = fd_ >= 0 && flock(fd_, LOCK_EX) == 0;
  }
  ~LockedDirectory() {
    if (fd_ >= 0) close(fd_);
  }
  bool locked() const { return locked_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
};

TEST(SweepVerify, AKilledVerifysDirectoryGoesWithTheNextVerifyAndNothingElse) {
  TempDir dir, tmp;
  sweepWithRecord(dir.path());
  // Runs far longer than any test: only the kill ends it.
  json record = readJson(dir / "r.json");
  record["options"]["store"] = "2000000000";
  writeJson(dir / "long.json", record);
  SpawnedProcess::Options options;
  options.directory = dir.path();
  options.environment = {"TMPDIR=" + tmp.path().string()};
  {
    SpawnedProcess run({PENDULA_BINARY, "verify", "long.json"}, options);
    ASSERT_TRUE(run.started());
    // Mid-run: its directory holds the sweep's file with its first bytes.
    ASSERT_TRUE(eventually([&] { return holdsFileLargerThan(tmp.path(), 0); }));
    run.signal(SIGKILL);
    ASSERT_NE(run.wait(std::chrono::seconds(30)), std::nullopt);
    EXPECT_EQ(run.signalled(), SIGKILL);
  }
  const std::vector<std::string> killed = verifyDirectoriesIn(tmp.path());
  ASSERT_EQ(killed.size(), 1u);

  // Beside it: a directory another verify holds, one without a lock, one of another
  // name with a free lock, and a file of a verify's name.
  const LockedDirectory held(tmp / "pendula-verify-InUse1");
  ASSERT_TRUE(held.locked());
  fs::create_directory(tmp / "pendula-verify-NoLok1");
  fs::create_directory(tmp / "pendula-verify-other");
  writeFile(tmp / "pendula-verify-other" / "lock", "");
  writeFile(tmp / "pendula-verify-File01", "");
  writeFile(tmp / "kept.txt", "not a verify's");
  const std::vector<std::string> others = {"kept.txt", "pendula-verify-File01",
                                           "pendula-verify-InUse1", "pendula-verify-NoLok1",
                                           "pendula-verify-other"};

  const RunResult verified = runWithin(dir.path(), {PENDULA_BINARY, "verify", "r.json"},
                                       {"TMPDIR=" + tmp.path().string()});
  EXPECT_EQ(verified.status, 0) << verified.stderrText;
  EXPECT_EQ(verified.stdoutText, "m.csv: identical\n");
  EXPECT_EQ(namesIn(tmp.path()), others);
  EXPECT_EQ(readFile(tmp / "kept.txt"), "not a verify's");
}

}  // namespace
}  // namespace pendula::testing

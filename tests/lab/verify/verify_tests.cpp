// Run records and `pendula verify`: a fresh record is identical, a changed byte is found
// at its line, the record holds the inputs' exact bits and the files' SHA-256; a record
// or an output beyond the bounds (size, depth, no regular file, a very long line) is
// refused or shown in part, never read without end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lab/record/sha256.h"
#include "scenarios/spawned_process.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

namespace fs = std::filesystem;

// The fixture's tests rest on what this run leaves behind: l-pend.dat, r-pend.dat, s.csv and
// run.json, with fixed line counts. Changing an option here moves the line numbers, bits and
// counts that the tests below expect.
const std::vector<std::string> kCollect = {"collect", "--model",    "program", "--store",
                                           "100",     "--coupling", "0.1",     "--csv",
                                           "s.csv",   "--record",   "run.json"};

// Each test gets a directory of its own with a finished run in it, since gtest builds a new
// fixture object per test. A test may therefore damage or move the files without putting them back
// for the next one.
class Verify : public ::testing::Test {
 protected:
  // The assertion is fatal, so when the collection fails gtest skips the test body rather than
  // reporting differences in files that were never written.
  void SetUp() override {
    const RunResult result = runPendula(dir_.path(), kCollect);
    ASSERT_EQ(result.status, 0) << result.stderrText;
  }
  // The process runs in the fixture's directory, so a relative record name is looked up there.
  RunResult verify(const std::string& record = "run.json") {
    return runPendula(dir_.path(), {"verify", record});
  }
  TempDir dir_;
};

TEST_F(Verify, AFreshRecordIsIdentical) {
  const RunResult result = verify();
  EXPECT_EQ(result.status, 0) << result.stderrText;
  // The whole text is compared, which also fixes the order of the verdicts: left file, right file,
  // then the CSV table.
  EXPECT_EQ(result.stdoutText, "l-pend.dat: identical\nr-pend.dat: identical\ns.csv: identical\n");
  EXPECT_EQ(result.stderrText, "");
}

// Collections that leave out a file, thin out the rows, take a section or write elsewhere must
// verify as well. These need other command lines than the fixture's, so each case makes its own
// directory.
TEST(VerifyRuns, EveryKindOfCollectionVerifiesAsIdentical) {
  const std::vector<std::vector<std::string>> commandLines = {
      {"--ignore", "7", "--store", "50", "--no-left", "--drive-amplitude", "1.5"},
      {"--store", "60", "--every", "4", "--csv", "s.csv", "--no-right"},
      {"--store", "900", "--section", "1", "--csv", "s.csv", "--no-left", "--no-right"},
      {"--store", "30", "--reference-step", "--left", "sub/l.dat", "--right", "sub/r.dat"},
  };
  // Taken by copy, because the loop body adds the common options at both ends.
  for (std::vector<std::string> arguments : commandLines) {
    // The trace is built before the insertions below; afterwards the first three arguments would
    // be the same for every case.
    SCOPED_TRACE(arguments.front() + " " + arguments[1] + " " + arguments[2]);
    TempDir dir;
    // The directory has to exist before the collection, as every record and the last case's two
    // data files go into it.
    fs::create_directory(dir / "sub");
    arguments.insert(arguments.begin(), {"collect", "--model", "program"});
    arguments.insert(arguments.end(), {"--record", "sub/run.json"});
    const RunResult collected = runPendula(dir.path(), arguments);
    ASSERT_EQ(collected.status, 0) << collected.stderrText;
    const RunResult verified = runPendula(dir.path(), {"verify", "sub/run.json"});
    EXPECT_EQ(verified.status, 0) << verified.stdoutText << verified.stderrText;
    // At least one file must have been compared; the check for "differs" alone would also pass on
    // empty output.
    EXPECT_NE(verified.stdoutText.find(": identical\n"), std::string::npos);
    EXPECT_EQ(verified.stdoutText.find("differs"), std::string::npos) << verified.stdoutText;
  }
}

TEST_F(Verify, NamesTheFirstLineThatDiffers) {
  struct Case {
    const char* file;
    int line;
    std::size_t column;
    const char* verdict;
  } cases[] = {
      {"r-pend.dat", 5, 3, "r-pend.dat: line 5 differs: the run gives \""},
      // 14 comment lines name the run, then the header row and the rows.
      {"s.csv", 31, 0, "s.csv: line 31 differs: the run gives \"16,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string original = readFile(dir_ / c.file);
    changeByte(dir_ / c.file, c.line, c.column);
    const RunResult result = verify();
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.stdoutText.find(c.verdict), std::string::npos) << result.stdoutText;
    // Neither case touches this file, so its verdict shows that a difference in one output leaves
    // the verdicts on the others as they were.
    EXPECT_NE(result.stdoutText.find("l-pend.dat: identical\n"), std::string::npos);
    // Put back so that the next case again holds a single changed byte.
    writeFile(dir_ / c.file, original);
  }
}

TEST_F(Verify, AShorterALongerAndAMissingFileDiffer) {
  const std::string original = readFile(dir_ / "l-pend.dat");
  struct Case {
    std::string contents;  // empty: the file is removed
    const char* verdict;
  } cases[] = {
      {original.substr(0, original.size() - 10), "l-pend.dat: line 12 differs: the run gives \""},
      {original + " 1 \r\n",
       "l-pend.dat: line 13 differs: the run ends before it; the file has "
       "\" 1 \""},
      {"", "l-pend.dat: missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verdict);
    if (c.contents.empty()) {
      fs::remove(dir_ / "l-pend.dat");
    } else {
      writeFile(dir_ / "l-pend.dat", c.contents);
    }
    const RunResult result = verify();
    EXPECT_EQ(result.status, 1);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix; the verdicts on the other two files follow it.
    EXPECT_EQ(result.stdoutText.rfind(c.verdict, 0), 0u) << result.stdoutText;
  }
}

// The command still runs in the old directory, where the outputs no longer are. Status 0 is
// possible only if their names are resolved from the record's directory and not from the working
// directory.
TEST_F(Verify, TheRecordMovesWithItsFiles) {
  const fs::path moved = dir_ / "elsewhere";
  fs::create_directory(moved);
  for (const char* name : {"l-pend.dat", "r-pend.dat", "s.csv", "run.json"}) {
    fs::rename(dir_ / name, moved / name);
  }
  const RunResult result = verify("elsewhere/run.json");
  EXPECT_EQ(result.status, 0) << result.stdoutText << result.stderrText;
}

TEST_F(Verify, TheRecordHoldsInputsCountsCommandLineAndHashes) {
  const nlohmann::json record = nlohmann::json::parse(readFile(dir_ / "run.json"));
  EXPECT_EQ(record["program"]["version"], PENDULA_VERSION);
  std::vector<std::string> commandLine{"pendula"};
  commandLine.insert(commandLine.end(), kCollect.begin(), kCollect.end());
  // The record stores the program's name ahead of the arguments, and the arguments exactly as they
  // were given.
  EXPECT_EQ(record["command_line"].get<std::vector<std::string>>(), commandLine);
  // 0.1 as the dialog stores it, and the start-up values of the others.
  EXPECT_EQ(record["inputs"]["coupling"]["bits"], "0x3dcccccd");
  EXPECT_EQ(record["inputs"]["coupling"]["printed"], ".1");
  // These are the bits of the single-precision value 3, and the next ones those of 0.02.
  EXPECT_EQ(record["inputs"]["right-velocity"]["bits"], "0x40400000");
  EXPECT_EQ(record["inputs"]["step-size"]["bits"], "0x3ca3d70a");
  EXPECT_EQ(record["inputs"]["store"], 100);
  EXPECT_EQ(record["inputs"]["ignore"], 0);
  EXPECT_EQ(record["arithmetic"]["long_double_digits"], 64);
  ASSERT_EQ(record["outputs"].size(), 3u);
  // The digest and size are computed afresh from the files on disk, so a record that hashed
  // something other than the bytes written would fail here.
  for (const auto& output : record["outputs"]) {
    const std::string contents = readFile(dir_ / output["path"].get<std::string>());
    lab::Sha256 hash;
    hash.update(contents);
    EXPECT_EQ(output["sha256"], hash.hexDigest()) << output["path"];
    EXPECT_EQ(output["bytes"], contents.size());
  }
}

TEST_F(Verify, AnEditedInputIsRunAndItsFilesDiffer) {
  // The record, not the command line, says what verify runs.
  std::string text = readFile(dir_ / "run.json");
  const std::size_t at = text.find("0x3dcccccd");
  ASSERT_NE(at, std::string::npos);
  // Both texts are 10 characters long. The new bits are the next float below 0.1, about 7.5e-9
  // less, and even that must show up in the rows.
  text.replace(at, 10, "0x3dcccccc");
  writeFile(dir_ / "run.json", text);
  const RunResult result = verify();
  EXPECT_EQ(result.status, 1);
  // The first row after the 14 comment lines and the header row.
  EXPECT_NE(result.stdoutText.find("s.csv: line 16 differs"), std::string::npos)
      << result.stdoutText;
}

// Status 2 stands for a record that cannot be used and 1 for outputs that differ, so a script can
// tell them apart. The reason goes to stderr, and stdout stays empty because no output was
// compared.
TEST_F(Verify, ARecordThatIsNoRecordIsRefused) {
  struct Case {
    const char* contents;
    int status;
    const char* fragment;
  } cases[] = {
      {"{not json", 2, "it is not JSON"},
      {"{\"record\": \"pendula collect\"}", 2, "no \"inputs\""},
      {"[1, 2]", 2, "not the record of a pendula collect run"},
      // A record of the wrong shape is no record either, whatever its member holds.
      {"{\"record\": 5}", 2, "not usable: it is not the record of a pendula collect run"},
      {"{\"record\": null}", 2, "not usable: it is not the record of a pendula collect run"},
      {"{\"record\": [\"pendula collect\"]}", 2,
       "not usable: it is not the record of a pendula collect run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    writeFile(dir_ / "bad.json", c.contents);
    const RunResult result = verify("bad.json");
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.stderrText.find(c.fragment), std::string::npos) << result.stderrText;
    EXPECT_EQ(result.stdoutText, "");
  }
  // A record that cannot be read is no usable record: 2, not the 1 of a file that differs.
  const RunResult absent = verify("absent.json");
  EXPECT_EQ(absent.status, 2);
  EXPECT_NE(absent.stderrText.find("\"absent.json\""), std::string::npos);
  EXPECT_EQ(absent.stdoutText, "");
}

// A verify that could wait or read for ever ends the test after a minute instead.
RunResult verifyWithin(const fs::path& directory, const std::string& record) {
  SpawnedProcess::Options options;
  options.directory = directory;
  options.output = directory / ".verify-out";
  options.errors = directory / ".verify-errors";
  RunResult result;
  {
    SpawnedProcess run({PENDULA_BINARY, "verify", record}, options);
    // When the minute runs out, wait returns no value and the status becomes -2. No test expects
    // that status, so a hanging process shows up as a failed comparison.
    result.status = run.wait(std::chrono::seconds(60)).value_or(-2);
  }
  result.stdoutText = readFile(options.output);
  result.stderrText = readFile(options.errors);
  // Both capture files lie in the directory under test and are removed so that nothing of this
  // call remains for the next.
  fs::remove(options.output);
  fs::remove(options.errors);
  return result;
}

// Each case breaks one bound only, so the message must name that bound. The calls go through
// verifyWithin, since opening a FIFO without a writer blocks and /dev/zero has no end.
TEST_F(Verify, ARecordBeyondTheBoundsIsRefusedUnread) {
  const std::string good = readFile(dir_ / "run.json");
  // A sweep's record whose inputs nest 60000 lists deep: within a few hundred kilobytes.
  ASSERT_EQ(runPendula(dir_.path(), {"sweep", "--vary", "coupling=0:0.4:3", "--store", "20",
                                     "--measure", "range", "-o", "m.csv", "--record", "sweep.json"})
                .status,
            0);
  nlohmann::json sweep = nlohmann::json::parse(readFile(dir_ / "sweep.json"));
  sweep["inputs"] = nlohmann::json::object({{"deep", nullptr}});
  std::string deepSweep = sweep.dump();
  const std::size_t null = deepSweep.find("null");
  ASSERT_NE(null, std::string::npos);
  // The nesting is put in as text. It adds about 120000 bytes, far below 16 MiB, so the size bound
  // cannot be what refuses this record.
  deepSweep.replace(null, 4, std::string(60000, '[') + std::string(60000, ']'));
  nlohmann::json collect = nlohmann::json::parse(good);
  collect["inputs"]["deep"] = nullptr;
  std::string deepCollect = collect.dump();
  // The record and its inputs are two levels already, so 65 lists inside them reach level 67, a
  // little beyond the 64 allowed.
  deepCollect.replace(deepCollect.find("null"), 4, std::string(65, '[') + std::string(65, ']'));
  writeFile(dir_ / "deep-sweep.json", deepSweep);
  writeFile(dir_ / "deep-collect.json", deepCollect);
  // A good record with 17 MiB of blanks after it is still JSON, but no record is that large.
  writeFile(dir_ / "large.json", good + std::string(std::size_t{17} << 20, ' '));
  ASSERT_EQ(mkfifo((dir_ / "fifo.json").c_str(), 0600), 0);
  fs::create_directory(dir_ / "directory.json");
  struct Case {
    const char* record;
    const char* why;
  } cases[] = {
      {"deep-sweep.json", "its lists and objects nest deeper than 64 levels"},
      {"deep-collect.json", "its lists and objects nest deeper than 64 levels"},
      {"large.json", "it is larger than 16 MiB"},
      {"/dev/zero", "it is not a regular file"},
      {"fifo.json", "it is not a regular file"},
      {"directory.json", "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    const RunResult result = verifyWithin(dir_.path(), c.record);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.stdoutText, "");
    EXPECT_EQ(result.stderrText, std::string("Pendula: \"") + c.record +
                                     "\": the run record is not usable: " + c.why + "\n");
  }
  // At the bound itself the record is read: the blanks make it no other record.
  writeFile(dir_ / "large.json", good + std::string((std::size_t{16} << 20) - good.size(), ' '));
  // The blanks fill the file to exactly 16 MiB, 16777216 bytes, so the bound is inclusive.
  EXPECT_EQ(verifyWithin(dir_.path(), "large.json").status, 0);
}

// An output of the wrong kind counts as a difference, status 1, while a record of the wrong kind
// gives 2. The other two files must still be compared and reported.
TEST_F(Verify, AnOutputThatIsNoRegularFileIsNotRead) {
  struct Case {
    const char* what;
    // Returns nothing, as ASSERT_EQ in the first lambda requires. A failure there leaves only the
    // lambda, not the test.
    std::function<void(const fs::path&)> change;
    const char* verdict;
  } cases[] = {
      {"a FIFO", [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "s.csv").c_str(), 0600), 0); },
       "s.csv: not a regular file\n"},
      {"a directory", [](const fs::path& d) { fs::create_directory(d / "s.csv"); },
       "s.csv: not a regular file\n"},
      {"a device that never ends",
       [](const fs::path& d) {
         nlohmann::json record = nlohmann::json::parse(readFile(d / "run.json"));
         for (auto& output : record["outputs"]) {
           if (output["path"] == "s.csv") output["path"] = "/dev/zero";
         }
         writeFile(d / "run.json", record.dump());
       },
       "/dev/zero: not a regular file\n"},
  };
  const std::string record = readFile(dir_ / "run.json");
  const std::string csv = readFile(dir_ / "s.csv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The name must be free first: mkfifo fails on an existing path, and create_directory does not
    // replace a file.
    fs::remove(dir_ / "s.csv");
    c.change(dir_.path());
    const RunResult result = verifyWithin(dir_.path(), "run.json");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.stdoutText,
              std::string("l-pend.dat: identical\nr-pend.dat: identical\n") + c.verdict);
    // Must come before the write below, which would otherwise open a FIFO or a directory. It also
    // accepts a path that does not exist, as in the device case.
    fs::remove_all(dir_ / "s.csv");
    writeFile(dir_ / "s.csv", csv);
    writeFile(dir_ / "run.json", record);
  }
}

TEST_F(Verify, AFileThatFailsWhileItIsReadIsNamed) {
  // /proc/self/mem is a regular file whose first page cannot be read.
  nlohmann::json record = nlohmann::json::parse(readFile(dir_ / "run.json"));
  for (auto& output : record["outputs"]) {
    if (output["path"] == "s.csv") output["path"] = "/proc/self/mem";
  }
  writeFile(dir_ / "run.json", record.dump());
  const RunResult result = verifyWithin(dir_.path(), "run.json");
  EXPECT_EQ(result.status, 1);
  // Not even the verdicts on the two intact files appear when a read fails; status 1 is shared
  // with a difference, and stderr tells the two apart.
  EXPECT_EQ(result.stdoutText, "");
  EXPECT_EQ(result.stderrText, "Pendula: cannot read \"/proc/self/mem\": Input/output error\n");
}

TEST_F(Verify, ALongLineIsShownByItsFirstBytes) {
  const std::string csv = readFile(dir_ / "s.csv");
  // Line 5 of the file becomes three megabytes long.
  std::size_t start = 0;
  for (int line = 1; line < 5; ++line) start = csv.find('\n', start) + 1;
  const std::size_t end = csv.find('\n', start);
  const std::string runLine = csv.substr(start, end - start);
  // Keeps the line up to and including its first comma. Without a comma find gives npos, npos + 1
  // wraps to 0, and step is empty; the expected text below still adds up to 256 bytes.
  const std::string step = runLine.substr(0, runLine.find(',') + 1);
  writeFile(dir_ / "s.csv",
            csv.substr(0, start) + step + std::string(3'000'000, '7') + csv.substr(end));
  const RunResult result = verify();
  EXPECT_EQ(result.status, 1);
  // The run's line to its end, the file's to its first 256 bytes.
  EXPECT_EQ(result.stdoutText,
            "l-pend.dat: identical\nr-pend.dat: identical\ns.csv: line 5 "
            "differs: the run gives \"" +
                runLine + "\", the file has \"" + step + std::string(256 - step.size(), '7') +
                "\" (its first 256 bytes)\n");
}

}  // namespace
}  // namespace pendula::testing

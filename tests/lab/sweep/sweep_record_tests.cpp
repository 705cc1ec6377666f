// A sweep's run record and its verify, through the real binary: a fresh record verifies as
// identical for CSV, HDF5 and pictures and leaves nothing behind; a changed line, byte, bit
// pattern, hash or a missing file is named; a malformed record and a bad --record name are refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lab/record/sha256.h"
#include "scenarios/spawned_process.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Every file under `directory` with its contents, so a test sees any file written,
// changed or left behind.
std::map<std::string, std::string> snapshot(const fs::path& directory) {
  // The map sorts by name, so two snapshots compare equal even if the directory is walked in
  // another order.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    const std::string name = fs::relative(entry.path(), directory).string();
    // Directories get an entry too, so an empty one left behind shows up. The bad-name test
    // compares with this very marker.
    files[name] = entry.is_regular_file() ? readFile(entry.path()) : "(directory)";
  }
  return files;
}

// TMPDIR for the programs the test starts, put back afterwards.
class TemporaryDirectoryVariable {
 public:
  // Child processes inherit the variable, so the object must live as long as the programs it is
  // meant for. The old text is copied before setenv, which may make getenv's pointer invalid.
  explicit TemporaryDirectoryVariable(const fs::path& path) {
    if (const char* old = std::getenv("TMPDIR")) previous_ = old;
    setenv("TMPDIR", path.c_str(), 1);
  }
  ~TemporaryDirectoryVariable() {
    // A variable that was set but empty comes back empty, and one that was not set is removed
    // again; the optional tells the two apart.
    if (previous_) {
      setenv("TMPDIR", previous_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> previous_;
};

// Puts the subcommand and the model in front and the two file names at the end. Relative names are
// resolved in the directory the program runs in, and the command-line test relies on this exact
// order.
std::vector<std::string> sweepArguments(std::vector<std::string> options, const std::string& output,
                                        const std::string& record) {
  options.insert(options.begin(), {"sweep", "--model", "program"});
  options.insert(options.end(), {"-o", output, "--record", record});
  return options;
}

// The program's own lines of `errors`, without the leak checker's report of its
// suppressions that a sanitized build adds after drawing a picture.
std::string programLines(const std::string& errors) {
  // Without a report, find gives npos and substr keeps the whole text; with one, the cut falls
  // before its line of dashes.
  const std::size_t report = errors.find(
      "-----------------------------------------------------\n"
      "Suppressions used:");
  return errors.substr(0, report);
}

// The parse throws on text that is not JSON, so this suits records that are expected to be whole.
json readJson(const fs::path& path) { return json::parse(readFile(path)); }
void writeJson(const fs::path& path, const json& value) { writeFile(path, value.dump(2)); }

// Each case sweeps, takes a snapshot, verifies and compares again. The exact stdout shows the
// verdicts, the equal snapshots show that the run's own directory was not touched, and the empty
// TMPDIR shows that the files of the repeated run are gone.
TEST(SweepRecord, EverySweepVerifiesAsIdenticalAndVerifyLeavesNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    const char* output;
    const char* record;
    // A name is recorded relative to the record where the output lies beside it: sub/m.csv with
    // sub/r.json gives m.csv. In the last case m.hdf5 lies outside the record's directory sub, so
    // the full path is expected.
    const char* recordedName;  // the output as the record names it; "" for its full name
    const char* picture = "";  // the verdict on the picture of --plot, if any
  } cases[] = {
      {"CSV, one value, lyapunov, a PNG picture",
       {"--vary", "coupling=0:0.4:3", "--store", "60", "--measure", "lyapunov", "--plot", "p.png",
        "--threads", "1"},
       "m.csv",
       "r.json",
       "m.csv",
       "p.png: identical\n"},
      {"CSV, two values, three measures",
       {"--vary",
        "drive-amplitude=0:1.5:3",
        "--vary",
        "coupling=0:0.4:2",
        "--right-friction",
        "0.2",
        "--ignore",
        "20",
        "--store",
        "400",
        "--measure",
        "lyapunov,range",
        "--measure",
        "period",
        "--section",
        "1",
        "--period-tolerance",
        "0.01",
        "--plot",
        "sub/p.svg"},
       "sub/m.csv",
       "sub/r.json",
       "m.csv",
       "p.svg: identical\n"},
      {"CSV, section points until --sections",
       {"--vary", "drive-amplitude=0.5:1.5:3", "--ignore", "100", "--sections", "5", "--measure",
        "section,period", "--plot", "p.pdf"},
       "s.csv",
       "r.json",
       "s.csv",
       "p.pdf: identical to the run but for its creation date; size and SHA-256 as "
       "recorded\n"},
      {"HDF5, two values, section points",
       {"--vary", "drive-amplitude=0.5:1.5:3", "--vary", "coupling=0:0.2:2", "--sections", "4",
        "--measure", "section,lyapunov"},
       "s.h5",
       "r.json",
       "s.h5"},
      {"CSV through a checkpoint",
       {"--vary", "coupling=0:0.4:4", "--store", "30", "--measure", "range", "--checkpoint",
        "c.checkpoint"},
       "m.csv",
       "r.json",
       "m.csv"},
      {"HDF5, one value, range",
       {"--vary", "step-size=0.01:0.03:3", "--store", "50", "--measure", "range"},
       "m.h5",
       "r.json",
       "m.h5"},
      {"HDF5, two values, overflowing points",
       {"--vary", "step-size=0.02:3E29:3", "--vary", "coupling=0:0.4:2", "--left-velocity", "1",
        "--store", "40", "--measure", "range,lyapunov"},
       "m.hdf5",
       "sub/r.json",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir, tmp;
    fs::create_directory(dir / "sub");
    const RunResult swept = runPendula(dir.path(), sweepArguments(c.options, c.output, c.record));
    ASSERT_EQ(swept.status, 0) << swept.stderrText;
    // Taken after the sweep and before the verify, so the output, the record and the picture are
    // all part of what must stay the same.
    const std::map<std::string, std::string> before = snapshot(dir.path());

    // Set after the sweep, so that what appears in tmp comes from the verify alone. Being declared
    // after the two directories, it is destroyed before them and TMPDIR does not outlive its
    // target.
    const TemporaryDirectoryVariable variable(tmp.path());
    const RunResult verified = runPendula(dir.path(), {"verify", c.record});
    EXPECT_EQ(verified.status, 0) << verified.stderrText;
    const std::string name = *c.recordedName ? c.recordedName : (dir / c.output).string();
    // The data file's verdict comes first and the picture's follows; for a case without --plot the
    // empty text adds nothing.
    EXPECT_EQ(verified.stdoutText, name + ": identical\n" + c.picture);
    EXPECT_EQ(programLines(verified.stderrText), "");
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both maps on a failure, with the
    // bytes of pictures and HDF5 files.
    EXPECT_TRUE(snapshot(dir.path()) == before);
    EXPECT_TRUE(fs::is_empty(tmp.path()));
  }
}

// Reads the record field by field. The bit patterns pin the values exactly, where a printed
// decimal could hide a difference in the last bit.
TEST(SweepRecord, HoldsTheCommandLineTheBitsAndTheHash) {
  TempDir dir;
  const std::vector<std::string> arguments =
      sweepArguments({"--vary", "drive-amplitude=0:0.4:3", "--coupling", "0.1", "--store", "30",
                      "--measure", "range"},
                     "m.csv", "r.json");
  ASSERT_EQ(runPendula(dir.path(), arguments).status, 0);
  const json record = readJson(dir / "r.json");
  EXPECT_EQ(record["kind"], "sweep");
  EXPECT_EQ(record["program"]["version"], PENDULA_VERSION);
  // The record calls the program by its plain name; the arguments follow unchanged and in the
  // order given.
  std::vector<std::string> commandLine{"pendula"};
  commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(record["command_line"].get<std::vector<std::string>>(), commandLine);
  // The record is const, so operator[] looks a key up without adding it.
  const json& inputs = record["inputs"];
  // 0.1 as the dialog stores it, the start-up step size, and 0.4 in double and as the
  // float of the last grid point.
  EXPECT_EQ(inputs["fixed"]["coupling"]["bits"], "0x3dcccccd");
  // The printed form has no zero before the point, while the options of the record keep the text
  // as typed.
  EXPECT_EQ(inputs["fixed"]["coupling"]["printed"], ".1");
  // No option sets the step size, so this shows that values left at their defaults are recorded as
  // well. The pattern is 0.02 as a float.
  EXPECT_EQ(inputs["fixed"]["step-size"]["bits"], "0x3ca3d70a");
  // A varied value has no single setting, so it appears under the grid's axes and not among the
  // fixed ones.
  EXPECT_FALSE(inputs["fixed"].contains("drive-amplitude"));
  const json& axis = inputs["grid"]["axes"][0];
  EXPECT_EQ(axis["name"], "drive-amplitude");
  EXPECT_EQ(axis["to"]["text"], "0.4");
  EXPECT_EQ(axis["to"]["bits"], "0x3fd999999999999a");
  // The last of three points has i = 2: 0 + 2 (0.4 - 0) / 2 = 0.4 in double, rounded to float only
  // then. Hence 32 bits here beside the 64 of the axis end.
  EXPECT_EQ(axis["last"]["bits"], "0x3ecccccd");
  EXPECT_EQ(axis["count"]["value"], 3);
  EXPECT_EQ(inputs["grid"]["rule"],
            "FROM + i (TO - FROM) / (COUNT - 1) in double, stored as float");
  EXPECT_EQ(inputs["store"], 30);
  EXPECT_EQ(inputs["measures"], json::array({"range"}));
  // Asserted, because the checks below index the first output.
  ASSERT_EQ(record["outputs"].size(), 1u);
  // The hash and the size are worked out anew from the bytes on disk, so they describe the
  // finished file, including the lines that name its run.
  const std::string contents = readFile(dir / "m.csv");
  lab::Sha256 hash;
  hash.update(contents);
  EXPECT_EQ(record["outputs"][0]["path"], "m.csv");
  EXPECT_EQ(record["outputs"][0]["sha256"], hash.hexDigest());
  EXPECT_EQ(record["outputs"][0]["bytes"], contents.size());
}

// Records that the program wrote before its files named their run (no "#" lines, the
// motion as a word, HDF5 without the new attributes) verify as identical: the verify
// writes the layout of the record's format and version.
TEST(SweepRecord, RecordsOfTheFirstLayoutStillVerify) {
  const fs::path fixtures = fs::path(PENDULA_SOURCE_DIR) / "tests/lab/sweep/old-records";
  for (const char* name : {"range", "map"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    // Every fixture is copied, so that each record finds its output beside it and the verify runs
    // outside the source tree.
    for (const auto& entry : fs::directory_iterator(fixtures)) {
      fs::copy_file(entry.path(), dir / entry.path().filename().string());
    }
    const RunResult verified = runPendula(dir.path(), {"verify", std::string(name) + ".json"});
    EXPECT_EQ(verified.status, 0) << verified.stdoutText << verified.stderrText;
    // The name decides the format: map.json belongs to map.h5, range.json to range.csv.
    const std::string output = std::string(name) + (std::string(name) == "map" ? ".h5" : ".csv");
    EXPECT_EQ(verified.stdoutText, output + ": identical\n");
  }
}

// Each case damages one thing after a good sweep: the output, the picture or the record. The
// verify must then end with 1 and begin its stdout with the difference.
TEST(SweepRecord, VerifyNamesWhatDiffers) {
  struct Case {
    const char* what;
    const char* output;
    std::function<void(const fs::path&)> change;
    std::string verdict;  // the beginning of stdout
  } cases[] = {
      // The CSV's rows follow the 16 lines that name its run and its header row.
      {"a changed CSV line", "m.csv", [](const fs::path& d) { changeByte(d / "m.csv", 19, 0); },
       "m.csv: line 19 differs: the run gives \"0,0.4,"},
      {"a changed line naming the run", "m.csv",
       [](const fs::path& d) { changeByte(d / "m.csv", 5, 2); },
       "m.csv: line 5 differs: the run gives \"# right-friction 0.2\""},
      {"a CSV line more", "m.csv",
       [](const fs::path& d) { writeFile(d / "m.csv", readFile(d / "m.csv") + "2,0\n"); },
       "m.csv: line 24 differs: the run ends before it; the file has \"2,0\""},
      {"a changed HDF5 byte", "m.h5",
       [](const fs::path& d) {
         // Flipping one bit changes the byte whatever it held. Index 1000 is the 1001st byte,
         // since the verdict counts from 1.
         std::string bytes = readFile(d / "m.h5");
         bytes[1000] = static_cast<char>(bytes[1000] ^ 0x20);
         writeFile(d / "m.h5", bytes);
       },
       "m.h5: byte 1001 differs: the run gives 0x"},
      {"a shorter HDF5 file", "m.h5",
       [](const fs::path& d) { writeFile(d / "m.h5", readFile(d / "m.h5").substr(0, 700)); },
       "m.h5: the file ends after 700 bytes; the run goes on"},
      {"a changed picture byte", "m.csv",
       [](const fs::path& d) {
         // The CSV is untouched and is still reported as identical; one differing picture is
         // enough for status 1.
         std::string bytes = readFile(d / "p.png");
         bytes[100] = static_cast<char>(bytes[100] ^ 0x01);
         writeFile(d / "p.png", bytes);
       },
       "m.csv: identical\np.png: byte 101 differs: the run gives 0x"},
      {"a missing output", "m.h5", [](const fs::path& d) { fs::remove(d / "m.h5"); },
       "m.h5: missing\n"},
      {"another SHA-256 in the record", "m.csv",
       [](const fs::path& d) {
         // The file still equals the repeated run, so only the comparison with the record fails.
         // The text put in has the 64 digits of a SHA-256, which keeps the record readable.
         json record = readJson(d / "r.json");
         record["outputs"][0]["sha256"] = std::string(64, '0');
         writeJson(d / "r.json", record);
       },
       "m.csv: identical to the run, but not to the SHA-256 in the record\n"},
      {"another bit pattern in the record", "m.csv",
       [](const fs::path& d) {
         // The pattern is one below that of 0.2 as a float. The repeated run follows the options,
         // which still say 0.2, so the CSV stays identical while the recorded input is named.
         json record = readJson(d / "r.json");
         record["inputs"]["fixed"]["right-friction"]["bits"] = "0x3e4ccccc";
         writeJson(d / "r.json", record);
       },
       "inputs/fixed/right-friction/bits: the record has \"0x3e4ccccc\", the recorded options "
       "give \"0x3e4ccccd\" now\nm.csv: identical\n"},
      {"another text in the record's options", "m.csv",
       [](const fs::path& d) {
         json record = readJson(d / "r.json");
         record["options"]["values"]["right-friction"] = "0.3";
         writeJson(d / "r.json", record);
       },
       "inputs/fixed/right-friction/bits: the record has \"0x3e4ccccd\", the recorded options "
       "give \"0x3e99999a\" now\ninputs/fixed/right-friction/printed: the record has \".2\", the "
       "recorded options give \".3\" now\nm.csv: line 5 differs: the run gives \"# right-friction "
       "0.3\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const RunResult swept = runPendula(
        dir.path(), sweepArguments({"--vary", "drive-amplitude=0:1.5:3", "--vary",
                                    "coupling=0:0.4:2", "--right-friction", "0.2", "--store", "50",
                                    "--measure", "lyapunov,range", "--plot", "p.png"},
                                   c.output, "r.json"));
    ASSERT_EQ(swept.status, 0) << swept.stderrText;
    c.change(dir.path());
    const RunResult verified = runPendula(dir.path(), {"verify", "r.json"});
    // Status 1 stands for a difference found; a record that cannot be used gives 2.
    EXPECT_EQ(verified.status, 1) << verified.stderrText;
    // rfind from position 0 matches at the very start or not at all, so this asks whether stdout
    // begins with the verdict. What follows it depends on computed values.
    EXPECT_EQ(verified.stdoutText.rfind(c.verdict, 0), 0u) << verified.stdoutText;
    EXPECT_EQ(programLines(verified.stderrText), "");
  }
}

// One good record is spoiled in a different way for each case. A refusal means status 2, nothing
// on stdout and a single line on stderr that names the trouble.
TEST(SweepRecord, AMalformedRecordIsRefused) {
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    const char* fragment;
  } cases[] = {
      {"no kind of record", [](json& r) { r.erase("record"); },
       "not the record of a pendula sweep"},
      {"a number for the kind of record", [](json& r) { r["record"] = 5; },
       "not the record of a pendula sweep"},
      {"no options", [](json& r) { r.erase("options"); }, "no \"options\""},
      {"no inputs", [](json& r) { r["inputs"] = 3; }, "\"inputs\" is not an object"},
      {"a vary that is no list", [](json& r) { r["options"]["vary"] = "coupling=0:1:3"; },
       "the option \"vary\" is not a list"},
      {"an unknown varied value", [](json& r) { r["options"]["vary"] = {"swing=0:1:3"}; },
       "unknown value \"swing\""},
      {"a store out of range", [](json& r) { r["options"]["store"] = "0"; },
       "--store takes a whole number from 1"},
      {"a value of another name", [](json& r) { r["options"]["values"]["mass"] = "1"; },
       "the value \"mass\" is none of the ten"},
      {"an output of another role", [](json& r) { r["outputs"][0]["role"] = "picture"; },
       "an output of role \"picture\""},
      {"no output", [](json& r) { r["outputs"] = json::array(); },
       "the option \"output\" and the outputs disagree"},
      {"an output without a hash", [](json& r) { r["outputs"][0].erase("sha256"); },
       "no \"sha256\""},
  };
  TempDir dir, tmp;
  const RunResult swept = runPendula(
      dir.path(),
      sweepArguments({"--vary", "coupling=0:0.4:3", "--store", "20", "--measure", "range"}, "m.csv",
                     "r.json"));
  ASSERT_EQ(swept.status, 0) << swept.stderrText;
  // Each case changes its own copy, so the damage does not pile up from case to case.
  const json good = readJson(dir / "r.json");
  const TemporaryDirectoryVariable variable(tmp.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json record = good;
    c.change(record);
    // Written beside the intact m.csv, so the record itself is the one thing wrong.
    writeJson(dir / "bad.json", record);
    const RunResult verified = runPendula(dir.path(), {"verify", "bad.json"});
    EXPECT_EQ(verified.status, 2);
    EXPECT_EQ(verified.stdoutText, "");
    EXPECT_EQ(verified.stderrText.rfind("Pendula: \"bad.json\": the run record is not usable: ", 0),
              0u)
        << verified.stderrText;
    EXPECT_NE(verified.stderrText.find(c.fragment), std::string::npos) << verified.stderrText;
    // Exactly one line feed: the first trouble is reported and no second message follows.
    EXPECT_EQ(std::count(verified.stderrText.begin(), verified.stderrText.end(), '\n'), 1);
  }
  // A record cut short is no JSON at all.
  const std::string text = good.dump();
  // Half of the text leaves the outermost brace open, so the parse must fail wherever the cut
  // falls.
  writeFile(dir / "bad.json", text.substr(0, text.size() / 2));
  const RunResult cut = runPendula(dir.path(), {"verify", "bad.json"});
  EXPECT_EQ(cut.status, 2);
  EXPECT_NE(cut.stderrText.find("it is not JSON"), std::string::npos) << cut.stderrText;
  // Covers all the refusals above at once: none left a directory of its own in TMPDIR.
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

// The name is checked before anything is computed or written. The third case spells m.csv as
// ./m.csv, so the two names must be compared as files and not as texts.
TEST(SweepRecord, ABadRecordNameIsRefusedBeforeTheRun) {
  struct Case {
    const char* record;
    const char* message;
  } cases[] = {
      {"absent/r.json", "Pendula: --record \"absent/r.json\": No such file or directory\n"},
      {"sub", "Pendula: --record \"sub\": Is a directory\n"},
      {"./m.csv", "Pendula: --record and --output name the same file \"./m.csv\"\n"},
      {"", "Pendula: --record needs a file name\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    TempDir dir;
    // Serves the case that names a directory, and is the one entry that may be there afterwards.
    fs::create_directory(dir / "sub");
    const RunResult swept = runPendula(
        dir.path(),
        sweepArguments({"--vary", "coupling=0:0.4:3", "--store", "20", "--measure", "range"},
                       "m.csv", c.record));
    EXPECT_EQ(swept.status, 2);
    EXPECT_EQ(swept.stderrText, c.message);
    // Neither m.csv nor a temporary file exists, which shows that the refusal came before the
    // output was opened.
    EXPECT_EQ(snapshot(dir.path()), (std::map<std::string, std::string>{{"sub", "(directory)"}}));
  }
}

TEST(SweepRecord, ARecordThatCannotBeWrittenLeavesTheOutput) {
  TempDir dir;
  const std::vector<std::string> sweep = {"--vary", "coupling=0:0.4:3", "--store",
                                          "20",     "--measure",        "range"};
  // /dev/full takes the name and refuses the bytes: the failure comes after the output.
  const RunResult swept = runPendula(dir.path(), sweepArguments(sweep, "m.csv", "/dev/full"));
  // The run itself went through and a write failed, hence 1 and not the 2 of a name refused
  // beforehand.
  EXPECT_EQ(swept.status, 1);
  EXPECT_EQ(swept.stderrText, "Pendula: cannot write \"/dev/full\": No space left on device\n");
  // Built by hand, because sweepArguments would add a --record. The comparison below therefore
  // also needs a CSV that mentions neither its own name nor the record's.
  std::vector<std::string> plain = sweep;
  plain.insert(plain.begin(), {"sweep", "--model", "program"});
  plain.insert(plain.end(), {"-o", "plain.csv"});
  ASSERT_EQ(runPendula(dir.path(), plain).status, 0);
  EXPECT_EQ(readFile(dir / "m.csv"), readFile(dir / "plain.csv"));
}

TEST(SweepRecord, ASignalStopsVerifyAndItsDirectoryGoes) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    TempDir dir, tmp;
    const RunResult swept = runPendula(
        dir.path(),
        sweepArguments({"--vary", "coupling=0:0.4:3", "--store", "20", "--measure", "range"},
                       "m.csv", "r.json"));
    ASSERT_EQ(swept.status, 0) << swept.stderrText;
    // Runs far longer than any test: only the signal can end it.
    json record = readJson(dir / "r.json");
    // The options hold their numbers as text, and the verify repeats the run from them, so this
    // one change makes the run long.
    record["options"]["store"] = "2000000000";
    writeJson(dir / "r.json", record);
    SpawnedProcess::Options options;
    options.directory = dir.path();
    // The variable goes straight to the child, so the test's own environment stays as it is.
    options.environment = {"TMPDIR=" + tmp.path().string()};
    // Both streams are kept in dir, because a file in tmp would spoil the check that it is empty.
    options.output = dir / "out.txt";
    options.errors = dir / "errors.txt";
    SpawnedProcess run({PENDULA_BINARY, "verify", "r.json"}, options);
    ASSERT_TRUE(run.started());
    // Mid-run: the verify's own directory holds the sweep's file with its first bytes.
    const auto running = [&] {
      for (const auto& entry : fs::recursive_directory_iterator(tmp.path())) {
        // A file of size 0 would show only that it was created; bytes in it show that the sweep
        // has begun to write.
        if (entry.is_regular_file() && fs::file_size(entry.path()) > 0) return true;
      }
      return false;
    };
    // The signal has to wait for this, or it could arrive before there is a directory to clean up.
    ASSERT_TRUE(eventually(running));
    run.signal(signal);
    // The wait is bounded, so a verify that ignores the signal fails the test instead of hanging
    // it.
    const std::optional<int> status = run.wait(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value());
    // The shell's convention for an end by signal: 130 for SIGINT, 143 for SIGTERM.
    EXPECT_EQ(*status, 128 + signal);
    EXPECT_TRUE(fs::is_empty(tmp.path()));
    EXPECT_EQ(readFile(dir / "errors.txt"),
              "Pendula: stopped by a signal before every file was compared\n");
    // Not even the changed store is reported, though the recorded inputs still say 20: a stopped
    // verify gives no verdicts.
    EXPECT_EQ(readFile(dir / "out.txt"), "");
  }
}

TEST(SweepRecord, UnderMpirunRankZeroWritesTheRecord) {
#if !__has_include(<mpi.h>)
  // The skip returns from the test, so nothing below runs, though it is still compiled.
  GTEST_SKIP() << "built without MPI";
#endif
  const std::optional<fs::path> mpirun = findProgram("mpirun");
  if (!mpirun) GTEST_SKIP() << "no mpirun";
  TempDir dir;
  // Two ranks may be more than the machine has slots for, which Open MPI refuses without
  // --oversubscribe.
  std::vector<std::string> arguments = {mpirun->string(), "--oversubscribe", "-n", "2"};
  // Open MPI will not start as root, as in many containers, unless it is told to.
  if (geteuid() == 0) arguments.push_back("--allow-run-as-root");
  // mpirun's own options must all come before the program; what follows it is passed on to the
  // ranks.
  arguments.push_back(PENDULA_BINARY);
  for (const std::string& argument : sweepArguments({"--vary", "coupling=0:0.4:5", "--store", "30",
                                                     "--measure", "lyapunov", "--threads", "1"},
                                                    "m.h5", "r.json")) {
    arguments.push_back(argument);
  }
  SpawnedProcess::Options options;
  options.directory = dir.path();
  // The ranks' leak checks are off: Open MPI keeps its own allocations to the end.
  options.environment = {"ASAN_OPTIONS=detect_leaks=0"};
  options.errors = dir / "errors.txt";
  SpawnedProcess run(arguments, options);
  ASSERT_TRUE(run.started());
  // Comparing with an optional tells a timeout, which has no value, from a run that ended with
  // another status.
  ASSERT_EQ(run.wait(std::chrono::seconds(120)), std::optional<int>(0))
      << readFile(dir / "errors.txt");
  // The test's own file has to go first, or the listing below would count it.
  fs::remove(dir / "errors.txt");
  // The output and the record, nothing beside them.
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"m.h5", "r.json"}));
  // The verify runs without mpirun, so the file two ranks wrote for five points must match, byte
  // for byte, the one a single process writes.
  const RunResult verified = runPendula(dir.path(), {"verify", "r.json"});
  EXPECT_EQ(verified.status, 0) << verified.stderrText;
  EXPECT_EQ(verified.stdoutText, "m.h5: identical\n");
}

}  // namespace
}  // namespace pendula::testing

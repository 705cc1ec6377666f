// The command line of the real binary: --version, subcommands and their help, dump
// names checked before the run, stray arguments.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace pendula::testing {
namespace {

namespace fs = std::filesystem;

TEST(CommandLine, VersionPrintsTheProjectVersion) {
  TempDir dir;
  const RunResult result = runPendula(dir.path(), {"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.stdoutText, std::string("pendula ") + PENDULA_VERSION + "\n");
  EXPECT_EQ(result.stderrText, "");
}

TEST(CommandLine, HelpListsTheCommandsAndEachCommandHasItsOwn) {
  TempDir dir;
  const RunResult root = runPendula(dir.path(), {"--help"});
  EXPECT_EQ(root.status, 0);
  EXPECT_NE(root.stdoutText.find("\n  collect "), std::string::npos) << root.stdoutText;
  EXPECT_NE(root.stdoutText.find("\n  verify "), std::string::npos) << root.stdoutText;
  EXPECT_NE(root.stdoutText.find("--version"), std::string::npos);
  struct Case {
    const char* command;
    std::vector<const char*> options;
  } cases[] = {
      {"collect",
       {"--right-friction",
        "--drive-amplitude",
        "--drive-frequency",
        "--left-friction",
        "--coupling",
        "--step-size",
        "--right-angle",
        "--right-velocity",
        "--left-angle",
        "--left-velocity",
        "--ignore",
        "--store",
        "--left",
        "--right",
        "--no-left",
        "--no-right",
        "--csv",
        "--every",
        "--section",
        "--record",
        "--quiet",
        "--reference-step"}},
      {"verify", {"RECORD", "--quiet"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const RunResult help = runPendula(dir.path(), {c.command, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.stdoutText.find(std::string("Usage: pendula ") + c.command + " "),
              std::string::npos)
        << help.stdoutText;
    for (const char* option : c.options) {
      EXPECT_NE(help.stdoutText.find(std::string(option) + " "), std::string::npos) << option;
    }
  }
  EXPECT_EQ(fs::directory_iterator(dir.path()), fs::directory_iterator());
}

struct DumpCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* fragment;
};

class RefusedDump : public ::testing::TestWithParam<DumpCase> {};

TEST_P(RefusedDump, IsRefusedBeforeTheRunStarts) {
  TempDir dir;
  writeFile(dir / "video.dat", kVgaVideoDat);
  fs::create_directory(dir / "folder.txt");
  ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0644), 0);
  std::vector<std::string> arguments{"--display=headless", "--keys", "{idle 5}e"};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  const RunResult result = runPendula(dir.path(), arguments);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.stderrText.rfind("Pendula: ", 0), 0u) << result.stderrText;
  EXPECT_EQ(result.stderrText.find('\n'), result.stderrText.size() - 1) << result.stderrText;
  EXPECT_NE(result.stderrText.find(GetParam().fragment), std::string::npos) << result.stderrText;
  // The run never started: the dump it would write at its end is not there.
  EXPECT_FALSE(fs::exists(dir / "end.txt"));
  EXPECT_FALSE(fs::exists(dir / "end.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, RefusedDump,
    ::testing::Values(DumpCase{"PictureNotPng",
                               {"--dump-text", "end.txt", "--dump-png", "shot.jpg"},
                               "--dump-png \"shot.jpg\": the name must end in .png"},
                      DumpCase{"TextNotTxt",
                               {"--dump-png", "end.png", "--dump-text", "screen"},
                               "--dump-text \"screen\": the name must end in .txt"},
                      DumpCase{"MissingDirectory",
                               {"--dump-png", "end.png", "--dump-text", "none/d.txt"},
                               "there is no directory \"none\""},
                      DumpCase{"Fifo",
                               {"--dump-png", "end.png", "--dump-text", "pipe.txt"},
                               "\"pipe.txt\": it is not a regular file"},
                      DumpCase{"Directory",
                               {"--dump-png", "end.png", "--dump-text", "folder.txt"},
                               "\"folder.txt\": it is a directory"},
                      DumpCase{"EmptyName",
                               {"--dump-png", "end.png", "--dump-text="},
                               "--dump-text needs a file name"},
                      DumpCase{"PanelPointsNotCsv",
                               {"--panel", "--panel-dump", "points.txt"},
                               "--panel-dump \"points.txt\": the name must end in .csv"},
                      DumpCase{"PanelPointsInAFolder",
                               {"--panel", "--panel-dump", "none/p.csv", "--dump-png", "end.png"},
                               "there is no directory \"none\""},
                      DumpCase{"PanelPointsWithoutThePanel",
                               {"--panel-dump", "points.csv", "--dump-png", "end.png"},
                               "--panel-dump needs --panel"}),
    [](const ::testing::TestParamInfo<DumpCase>& info) { return std::string(info.param.name); });

TEST(CommandLine, AGoodDumpNameStillGetsTheDump) {
  TempDir dir;
  writeFile(dir / "video.dat", kVgaVideoDat);
  writeFile(dir / "end.txt", "old");
  const RunResult result = runPendula(
      dir.path(), {"--display=headless", "--keys", "{idle 5}e", "--dump-text", "end.txt"});
  EXPECT_EQ(result.status, 0) << result.stderrText;
  EXPECT_EQ(dumpRow(readFile(dir / "end.txt"), 1).rfind("two coupled pendula", 0), 0u);
}

TEST(CommandLine, TheTextDumpGoesToStandardOutputForDashAndDevStdout) {
  TempDir dir;
  writeFile(dir / "video.dat", kVgaVideoDat);
  const std::vector<std::string> run = {"--display=headless", "--keys", "{idle 5}e"};
  std::vector<std::string> toFile = run;
  toFile.insert(toFile.end(), {"--dump-text", "end.txt"});
  ASSERT_EQ(runPendula(dir.path(), toFile).status, 0);
  const std::string dump = readFile(dir / "end.txt");
  ASSERT_EQ(dumpRow(dump, 1).rfind("two coupled pendula", 0), 0u);
  for (const char* name : {"-", "/dev/stdout"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> arguments = run;
    arguments.insert(arguments.end(), {"--dump-text", name});
    // Through a pipe, as `pendula ... | cat`, and into a file, as `pendula ... > file`.
    const RunResult piped = runPendulaPiped(dir.path(), arguments);
    EXPECT_EQ(piped.status, 0) << piped.stderrText;
    EXPECT_EQ(piped.stdoutText, dump);
    const RunResult redirected = runPendula(dir.path(), arguments);
    EXPECT_EQ(redirected.status, 0) << redirected.stderrText;
    EXPECT_EQ(redirected.stdoutText, dump);
  }
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"end.txt", "video.dat"}));
}

// A headless run has no panel: one line says so, and the run is as without it.
TEST(CommandLine, HeadlessRunIgnoresThePanelWithANote) {
  TempDir dir;
  writeFile(dir / "video.dat", kVgaVideoDat);
  const RunResult result =
      runPendula(dir.path(), {"--display=headless", "--keys", "{idle 5}e", "--panel",
                              "--panel-dump", "points.csv", "--dump-text", "end.txt"});
  EXPECT_EQ(result.status, 0) << result.stderrText;
  EXPECT_EQ(result.stderrText,
            "Pendula: --panel is ignored in a headless run; pendula collect --section 0 gives "
            "the section\n");
  EXPECT_FALSE(fs::exists(dir / "points.csv"));
  EXPECT_EQ(dumpRow(readFile(dir / "end.txt"), 1).rfind("two coupled pendula", 0), 0u);
}

// "-" is standard output for the panel's dump: no file name rules apply to it, except
// that the terminal front-end, which draws on standard output, refuses it.
TEST(CommandLine, PanelDumpToStandardOutputExceptWithTheTerminal) {
  TempDir dir;
  writeFile(dir / "video.dat", kVgaVideoDat);
  const RunResult headless = runPendula(
      dir.path(), {"--display=headless", "--keys", "{idle 5}e", "--panel", "--panel-dump", "-"});
  EXPECT_EQ(headless.status, 0) << headless.stderrText;
  EXPECT_EQ(headless.stdoutText, "") << "a headless run has no panel";

  const RunResult terminal =
      runPendula(dir.path(), {"--display=terminal", "--panel", "--panel-dump", "-"});
  EXPECT_EQ(terminal.status, 2);
  EXPECT_EQ(terminal.stderrText,
            "Pendula: --panel-dump -: the terminal front-end draws on standard output; name a "
            "file instead\n");
  EXPECT_EQ(terminal.stdoutText, "");
}

TEST(CommandLine, StrayArgumentsAndEmptyValuesAreNamed) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"stray"}, "Pendula: unexpected argument \"stray\" (see --help)\n"},
      {{"--display=headless", "--keys=e", "two"},
       "Pendula: unexpected argument \"two\" (see --help)\n"},
      {{"--display=headless", "--keys-file="}, "Pendula: --keys-file needs a file name\n"},
      {{"--help=yes"}, "Pendula: --help takes no value\n"},
      {{"verify"}, "Pendula: RECORD is required\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    const RunResult result = runPendula(dir.path(), c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.stderrText, c.message);
  }
}

}  // namespace
}  // namespace pendula::testing

// The contract of headless runs of the real binary: exit statuses, one-line messages
// for bad options and key scripts, the poll budget, the text dump and snapshots.
#include <gtest/gtest.h>

#include <cstdlib>

#include "test_support.h"

namespace pendula::testing {
namespace {

const char* const kPngSignature = "\x89PNG\r\n\x1A\n";

// The message of a failed start: one line on stderr, nothing on stdout.
void expectOneLine(const RunResult& result, const std::string& fragment) {
  EXPECT_EQ(result.stdoutText, "");
  ASSERT_FALSE(result.stderrText.empty());
  EXPECT_EQ(result.stderrText.find('\n'), result.stderrText.size() - 1) << result.stderrText;
  EXPECT_EQ(result.stderrText.rfind("Pendula: ", 0), 0u) << result.stderrText;
  EXPECT_NE(result.stderrText.find(fragment), std::string::npos) << result.stderrText;
}

class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override { writeFile(dir_ / "video.dat", kVgaVideoDat); }
  TempDir dir_;
};

struct BadOptionCase {
  std::vector<std::string> arguments;
  const char* fragment;  // what the message must name
};

class BadOption : public ::testing::TestWithParam<BadOptionCase> {};

TEST_P(BadOption, ExitsWithStatus2AndOneLine) {
  TempDir dir;
  const RunResult result = runPendula(dir.path(), GetParam().arguments);
  EXPECT_EQ(result.status, 2);
  expectOneLine(result, GetParam().fragment);
  EXPECT_FALSE(std::filesystem::exists(dir / "d.txt"));  // nothing was run
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, BadOption,
    ::testing::Values(
        BadOptionCase{{"--bogus"}, "\"--bogus\""}, BadOptionCase{{"stray"}, "\"stray\""},
        BadOptionCase{{"--display=tv"}, "\"tv\""},
        BadOptionCase{{"--display=headless", "--dump-text", "d.txt"}, "--keys"},
        BadOptionCase{{"--display=headless", "--keys", "e", "--keys-file", "k.txt"}, "not both"},
        BadOptionCase{{"--keys", "e", "--dump-text", "d.txt"}, "--display=headless"},
        BadOptionCase{{"--display=terminal", "--keys", "e", "--dump-text", "d.txt"},
                      "--display=headless or --display=window"},
        BadOptionCase{{"--display=headless", "--keys"}, "--keys needs a value"},
        BadOptionCase{{"--display=headless", "--keys=e", "--modes", "12,4"}, "\"12,4\""},
        BadOptionCase{{"--display=headless", "--keys=e", "--modes", "none,12"}, "\"none,12\""},
        BadOptionCase{{"--display=headless", "--keys=e", "--max-polls", "0"}, "\"0\""},
        BadOptionCase{{"--display=headless", "--keys=e", "--max-polls=1e6"}, "\"1e6\""},
        BadOptionCase{{"--display=headless", "--keys-file", "absent.txt", "--dump-text", "d.txt"},
                      "absent.txt"}));

TEST(Help, PrintsTheUsageAndRunsNothing) {
  TempDir dir;
  const RunResult result = runPendula(dir.path(), {"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.stderrText, "");
  EXPECT_NE(result.stdoutText.find("--keys-file FILE"), std::string::npos);
  EXPECT_NE(result.stdoutText.find("--max-polls N"), std::string::npos);
}

TEST(NoDisplay, NamesTheOptionsAndExitsWith2) {
  TempDir dir;
  // Standard input is not a terminal in these runs; without a display server neither
  // front-end that shows the screen can run.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const RunResult result = runPendula(dir.path(), {});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.stderrText,
            "Pendula: no display and no terminal; use --display=headless with --keys or "
            "--keys-file\n");
}

TEST_F(HeadlessRun, ABadTokenIsNamedWithItsPosition) {
  const RunResult result = runHeadless(dir_.path(), "{idle 5}e{Entr}");
  EXPECT_EQ(result.status, 2);
  expectOneLine(result, "\"{Entr}\" at position 10");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "dump.txt"));
}

TEST_F(HeadlessRun, ABadTokenInAKeyFileIsNamedWithItsLineAndColumn) {
  writeFile(dir_ / "keys.txt", "{idle 5}\r\n  {snap ../up}\r\n");
  const RunResult result =
      runPendula(dir_.path(), {"--display=headless", "--keys-file", "keys.txt"});
  EXPECT_EQ(result.status, 2);
  expectOneLine(result, "\"{snap ../up}\" at line 2, column 3");
}

TEST_F(HeadlessRun, TheTextDumpHoldsTheScreenRowByRow) {
  const RunResult result = runHeadless(dir_.path(), "{idle 5}e");
  EXPECT_EQ(result.status, 0) << result.stderrText;
  const std::string dump = readFile(dir_ / "dump.txt");
  EXPECT_EQ(dumpRow(dump, 1).rfind("two coupled pendula", 0), 0u) << dump;
  EXPECT_EQ(dumpRow(dump, 30).substr(23), "--  Press 'H' for Help Menu  --") << dump;
  // One line per text row, each ended by a line feed, without trailing blanks.
  int lines = 0;
  std::size_t start = 0;
  for (std::size_t end; (end = dump.find('\n', start)) != std::string::npos; start = end + 1) {
    ++lines;
    const std::string line = dump.substr(start, end - start);
    EXPECT_TRUE(line.empty() || line.back() != ' ') << "row " << lines << ": " << line;
  }
  EXPECT_EQ(start, dump.size()) << "the last row has no line feed";
  EXPECT_EQ(lines, 30);
}

TEST_F(HeadlessRun, ScriptFromAKeyFileWithCrLfLineEnds) {
  writeFile(dir_ / "keys.txt", "{idle 5}\r\n{snap seen}\r\ne\r\n");
  const RunResult result = runPendula(
      dir_.path(), {"--display=headless", "--keys-file", "keys.txt", "--dump-text", "dump.txt"});
  EXPECT_EQ(result.status, 0) << result.stderrText;
  EXPECT_EQ(dumpRow(readFile(dir_ / "seen.txt"), 1).rfind("two coupled pendula", 0), 0u);
}

TEST_F(HeadlessRun, AScriptThatNeverEndsStopsAtTheBudgetWithTheDumpsWritten) {
  const RunResult result =
      runHeadless(dir_.path(), "{idle 5}", {"--max-polls", "2000", "--dump-png", "end.png"});
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.stderrText.find("--max-polls 2000"), std::string::npos) << result.stderrText;
  EXPECT_EQ(dumpRow(readFile(dir_ / "dump.txt"), 1).rfind("two coupled pendula", 0), 0u);
  EXPECT_EQ(readFile(dir_ / "end.png").substr(0, 8), kPngSignature);
}

TEST_F(HeadlessRun, ASnapWritesTheScreenAsTextAndPicture) {
  const RunResult result = runHeadless(dir_.path(), "{idle 3}{snap shot}e");
  EXPECT_EQ(result.status, 0) << result.stderrText;
  const std::string text = readFile(dir_ / "shot.txt");
  EXPECT_EQ(dumpRow(text, 1).rfind("two coupled pendula", 0), 0u) << text;
  EXPECT_EQ(dumpRow(text, 30).substr(23), "--  Press 'H' for Help Menu  --") << text;
  EXPECT_EQ(readFile(dir_ / "shot.png").substr(0, 8), kPngSignature);
}

}  // namespace
}  // namespace pendula::testing

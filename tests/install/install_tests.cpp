// What `cmake --install` puts in place: the program, man pages that list every option of
// the program's and each command's own --help, the bash completion, a valid desktop entry
// and the icon it names.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scenarios/spawned_process.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

// Compares what the build made with what the program says of itself and with what an install puts
// down. The man page test runs each command's help, extracts the options with optionsIn, and looks
// for them in the page after manText has removed its markup. The install test copies the build
// into a temporary prefix and compares or inspects the files there. Both take the build directory
// from the path of the program under test, so the pages and the binary belong to one build.
const std::filesystem::path kBuildDir = std::filesystem::path(PENDULA_BINARY).parent_path();

// The options a help text names: "--name" anywhere, "-x" where a word starts.
std::set<std::string> optionsIn(const std::string& text) {
  std::set<std::string> options;
  // The separator after an option is only looked at, not consumed, because it may also be the one
  // before the next: in "[-h|--help]" the bar ends -h and introduces --help. A name must end in a
  // letter or digit, so "--no-" is rejected, and "x--y" fails for want of a separator in front.
  const std::regex option(
      R"((^|[\s,\[(|])(--[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?|-[A-Za-z0-9])(?=[\s,=\])|]|$))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it) {
    // Group 2 is the option without the separator before it; the set drops repeats.
    options.insert((*it)[2]);
  }
  return options;
}

// The text of a man page's source without its font changes and escaped dashes.
std::string manText(std::string source) {
  // Font changes must go first, or the letter of "\fB" would stand directly before the dashes and
  // hide the option. For example, "\fB\-\-size\fR" becomes "\-\-size" here and "--size" in the
  // next step.
  source = std::regex_replace(source, std::regex(R"(\\f[BIRP])"), "");
  source = std::regex_replace(source, std::regex(R"(\\-)"), "-");
  return source;
}

TEST(Install, OptionsOfAHelpTextAreFound) {
  EXPECT_EQ(
      optionsIn("Usage: x [--a-b=V] [-h|--help]\n  --keys SCRIPT  the keys\n"
                "  -v, --version  e.g. \"{idle 5}e\"; 3 when --max-polls is reached\n"
                "a-b --no- x--y"),
      (std::set<std::string>{"--a-b", "-h", "--help", "--keys", "-v", "--version", "--max-polls"}));
}

// The program's page and one for each command of the lab, each made from that --help.
const std::vector<std::pair<std::string, std::string>> kManPages = {
    {"", "pendula.1"},
    {"collect", "pendula-collect.1"},
    {"verify", "pendula-verify.1"},
    {"sweep", "pendula-sweep.1"},
    {"plot", "pendula-plot.1"},
    {"orbit", "pendula-orbit.1"},
    {"continue", "pendula-continue.1"},
    {"basins", "pendula-basins.1"},
};

TEST(Install, EachManPageListsEveryOptionOfItsHelp) {
  for (const auto& [command, page] : kManPages) {
    // The program's own page has an empty command, which is left out rather than passed as an
    // empty argument.
    std::vector<std::string> arguments = {PENDULA_BINARY};
    if (!command.empty()) arguments.push_back(command);
    arguments.push_back("--help");
    const CommandResult help = runCommand(arguments);
    ASSERT_EQ(help.status, 0) << help.output;
    const std::set<std::string> options = optionsIn(help.output);
    // Without this, a help text in which no option was recognised would let the loop below pass
    // with nothing checked.
    ASSERT_TRUE(options.count("--help")) << help.output;
    const std::string source = readFile(kBuildDir / page);
    ASSERT_FALSE(source.empty()) << "no man page " << page << " in " << kBuildDir;
    const std::string text = manText(source);
    // Dropping the two characters ".1" and raising the case turns pendula-sweep.1 into
    // PENDULA-SWEEP.
    std::string title = page.substr(0, page.size() - 2);
    for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The space after the title keeps PENDULA from matching the header of PENDULA-SWEEP.
    EXPECT_NE(text.find(".TH " + title + " "), std::string::npos) << page << " is not " << title;
    const std::set<std::string> listed = optionsIn(text);
    // The check runs one way: an option in the page that the help does not name passes.
    for (const std::string& option : options) {
      EXPECT_TRUE(listed.count(option)) << option << " is missing from " << page;
    }
  }
}

TEST(Install, InstallsProgramManPagesCompletionDesktopEntryAndIcon) {
  TempDir prefix;
  // The prefix is a temporary directory, so the test does not touch the machine's own
  // installation.
  const CommandResult install =
      runCommand({"cmake", "--install", kBuildDir.string(), "--prefix", prefix.path().string()});
  ASSERT_EQ(install.status, 0) << install.output;
  const std::filesystem::path program = prefix / "bin" / "pendula";
  EXPECT_EQ(access(program.c_str(), X_OK), 0) << program;
  for (const auto& [command, page] : kManPages) {
    EXPECT_EQ(readFile(prefix / "share/man/man1" / page), readFile(kBuildDir / page)) << page;
  }
  const std::string completion = readFile(prefix / "share/bash-completion/completions/pendula");
  EXPECT_NE(completion.find("complete -o filenames -F _pendula pendula"), std::string::npos);
  EXPECT_EQ(completion, readFile(kBuildDir / "completions/pendula"));
  const std::filesystem::path entry = prefix / "share/applications/pendula.desktop";
  const std::string desktop = readFile(entry);
  // The newlines on both sides require the complete line, so "Exec=pendula" with arguments after
  // it fails.
  EXPECT_NE(desktop.find("\nExec=pendula\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nIcon=pendula\n"), std::string::npos) << desktop;
  const std::string icon = readFile(prefix / "share/icons/hicolor/scalable/apps/pendula.svg");
  EXPECT_NE(icon.find("<svg"), std::string::npos);
  // The validator is optional: where it is not found, only the two lines above are checked. Where
  // it runs, the empty output is required as well as status 0, so a mere warning fails too.
  if (findProgram("desktop-file-validate")) {
    const CommandResult valid = runCommand({"desktop-file-validate", entry.string()});
    EXPECT_EQ(valid.status, 0) << valid.output;
    EXPECT_EQ(valid.output, "");
  }
}

}  // namespace
}  // namespace pendula::testing

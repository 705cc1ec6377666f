// The bash completion made from the command tree, run in a real bash: what a user gets
// after pressing Tab on a line, and that it knows every option each --help shows.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_tree.h"
#include "app/shell_completion.h"
#include "scenarios/spawned_process.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

// The words bash offers for the command line `line` (its last word, possibly empty, is
// the one being completed), run in `directory`.
std::set<std::string> offered(const TempDir& directory, const std::string& line) {
  writeFile(directory / "completion.bash", bashCompletion(CommandTree().root));
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  if (line.empty() || line.back() == ' ') words.emplace_back();
  std::string array;
  for (const std::string& word : words) array += " '" + word + "'";
  const std::string script = "cd '" + directory.path().string() +
                             "' && source completion.bash && COMP_WORDS=(" + array +
                             ") && COMP_CWORD=" + std::to_string(words.size() - 1) +
                             "; _pendula; printf '%s\\n' \"${COMPREPLY[@]}\"";
  const CommandResult result = runCommand({"bash", "--norc", "-c", script});
  EXPECT_EQ(result.status, 0) << line << ": " << result.output;
  std::set<std::string> replies;
  std::istringstream lines(result.output);
  for (std::string reply; std::getline(lines, reply);) {
    if (!reply.empty()) replies.insert(reply);
  }
  return replies;
}

TEST(ShellCompletion, OffersCommandsOptionsFilesAndChoices) {
  TempDir directory;
  writeFile(directory / "run.csv", "");
  writeFile(directory / "run.json", "");
  struct Case {
    std::string line;
    std::set<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"pendula ",
       {"collect", "verify", "sweep", "plot", "orbit", "continue", "basins", "explore"}},
      {"pendula sw", {"sweep"}},
      {"pendula sweep --thr", {"--threads"}},
      {"pendula sweep --store 100 --check", {"--checkpoint", "--checkpoint-every"}},
      {"pendula collect --csv ", {"completion.bash", "run.csv", "run.json"}},
      {"pendula collect --record run.j", {"run.json"}},
      {"pendula verify run.", {"run.csv", "run.json"}},
      {"pendula collect --store ", {}},
      {"pendula --display ", {"window", "terminal", "headless"}},
      {"pendula --dump-", {"--dump-text", "--dump-png"}},
      {"pendula collect --dump-", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(offered(directory, c.line), c.expected) << c.line;
  }
}

TEST(ShellCompletion, KnowsEveryOptionOfEachCommandsHelp) {
  TempDir directory;
  const std::regex option(R"((^|[\s,])(--?[a-z][a-z0-9-]*))");
  for (const std::string command :
       {"collect", "verify", "sweep", "plot", "orbit", "continue", "basins", "explore"}) {
    const CommandResult help = runCommand({PENDULA_BINARY, command, "--help"});
    ASSERT_EQ(help.status, 0) << help.output;
    std::set<std::string> shown;
    std::istringstream lines(help.output);
    for (std::string line; std::getline(lines, line);) {
      // Option lines start with two blanks and the option's names.
      if (line.rfind("  -", 0) != 0) continue;
      const std::string names = line.substr(0, line.find(' ', 2));
      for (auto it = std::sregex_iterator(names.begin(), names.end(), option);
           it != std::sregex_iterator(); ++it) {
        shown.insert((*it)[2]);
      }
    }
    ASSERT_TRUE(shown.count("--help")) << help.output;
    const std::set<std::string> completed = offered(directory, "pendula " + command + " -");
    for (const std::string& name : shown) {
      EXPECT_TRUE(completed.count(name)) << name << " of " << command << " is not completed";
    }
  }
}

}  // namespace
}  // namespace pendula::testing

// The sweep subcommand on a command-line root of its own: options reach the sweep, the
// action runs it and returns its status.
#include <gtest/gtest.h>

#include <vector>

#include "app/options.h"
#include "app/sweep_command.h"
#include "lab/sweep/sweep_csv_rows.h"
#include "lab/sweep/sweep_job.h"
#include "test_support.h"

namespace pendula {
namespace {

using pendula::testing::readFile;
using pendula::testing::TempDir;

// A root as the program's dispatcher makes it, parsed by the dispatcher's own parse,
// which refuses repeated single options and unknown ones.
struct Command {
  CLI::App root{"pendula"};
  std::function<int()> action;
  Command() {
    root.set_help_flag();
    root.allow_extras();
    root.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    addSweepCommand(root, action);
  }
  void parse(const std::vector<std::string>& arguments) { parseCommandLine(root, arguments); }
};

TEST(SweepCommand, RunsTheSweepItParsed) {
  TempDir dir;
  Command command;
  const std::string path = (dir / "map.csv").string();
  command.parse({"sweep", "--vary", "coupling=0:1:3", "--vary", "drive-amplitude=0:1:2",
                 "--measure", "lyapunov", "--measure", "range", "--right-velocity", "2", "--ignore",
                 "10", "--store", "30", "--threads", "2", "-o", path});
  ASSERT_TRUE(command.action);
  EXPECT_EQ(command.action(), 0);

  // The same sweep given to the lab directly: the command line's sweeps are the ode
  // model's unless told otherwise.
  lab::SweepOptions options;
  options.model = "ode";
  options.vary = {"coupling=0:1:3", "drive-amplitude=0:1:2"};
  options.measures = {"lyapunov", "range"};
  options.values[static_cast<int>(lab::SweepValue::RightVelocity)] = "2";
  options.ignore = "10";
  options.store = "30";
  options.output = (dir / "direct.csv").string();
  std::ostringstream errors;
  ASSERT_EQ(lab::runSweepJob(options, errors), 0);
  const std::string bytes = readFile(path);
  EXPECT_EQ(bytes, readFile(dir / "direct.csv"));
  const std::string rows = pendula::testing::withoutCommentLines(bytes);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 7);
}

TEST(SweepCommand, ActionOnlyWhenChosen) {
  Command command;
  command.parse({});
  EXPECT_FALSE(command.action);
}

TEST(SweepCommand, BadValuesEndWithStatusTwo) {
  TempDir dir;
  Command command;
  command.parse({"sweep", "--vary", "coupling=0:9:3", "--measure", "range", "-o",
                 (dir / "map.csv").string()});
  ASSERT_TRUE(command.action);
  EXPECT_EQ(command.action(), 2);
  EXPECT_FALSE(std::filesystem::exists(dir / "map.csv"));
}

TEST(SweepCommand, MeasuresRepeatedOrSeparatedByCommas) {
  TempDir dir;
  Command repeated;
  repeated.parse({"sweep", "--vary", "coupling=0:1:2", "--measure", "range", "--measure",
                  "lyapunov", "--store", "5", "-o", (dir / "a.csv").string()});
  ASSERT_EQ(repeated.action(), 0);
  Command commas;
  commas.parse({"sweep", "--vary", "coupling=0:1:2", "--measure", "range,lyapunov", "--store", "5",
                "-o", (dir / "b.csv").string()});
  ASSERT_EQ(commas.action(), 0);
  EXPECT_EQ(readFile(dir / "a.csv"), readFile(dir / "b.csv"));
}

TEST(SweepCommand, RefusedCommandLines) {
  const std::vector<std::vector<std::string>> cases = {
      {"sweep", "--measure", "range", "-o", "x.csv"},               // no --vary
      {"sweep", "--vary", "coupling=0:1:2", "-o", "x.csv"},         // no --measure
      {"sweep", "--vary", "coupling=0:1:2", "--measure", "range"},  // no -o
      {"sweep", "--vary", "coupling=0:1:2", "--measure", "range", "-o", "x.csv", "--colour", "red"},
      {"sweep", "--vary", "coupling=0:1:2", "--measure", "range", "-o", "x.csv", "--store", "5",
       "--store", "6"},
      {"sweep", "--vary", "coupling=0:1:2", "--measure", "range", "-o", "x.csv", "-o", "y.csv"},
      {"sweep", "--vary"},
  };
  for (const auto& arguments : cases) {
    Command command;
    EXPECT_THROW(command.parse(arguments), OptionError) << arguments.back();
  }
}

TEST(SweepCommand, HelpStatesTheGridRule) {
  Command help;
  const std::string text = help.root.get_subcommand("sweep")->help();
  EXPECT_NE(text.find("FROM + i * (TO - FROM) / (COUNT - 1)"), std::string::npos) << text;
  EXPECT_NE(text.find("stored as a float"), std::string::npos);
  EXPECT_NE(text.find("--left-velocity"), std::string::npos);
}

}  // namespace
}  // namespace pendula

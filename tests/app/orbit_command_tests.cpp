// `pendula orbit` as a user runs it: the report of a found orbit, and one line with the
// right status for an orbit not found and for a bad option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace pendula::testing {
namespace {

TEST(OrbitCommand, ReportsTheOrbitOrSaysWhyNot) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {{"--right-friction", ".5", "--drive-amplitude", "1.15", "--drive-frequency", ".6667"},
       0,
       {"periodic orbit of period 1 (drive periods) at drive phase 0\n", "  right angle     -2.88",
        "Floquet multipliers (modulus):\n", "\nstable: the largest modulus is 0.88"}},
      {{"--right-friction", ".3", "--left-friction", ".3", "--drive-amplitude", "2.5", "--period",
        "1", "--settle", "300"},
       0,
       {"periodic orbit of period 1 ", "\nunstable: the largest modulus is 1.9"}},
      {{"--right-friction", ".3", "--left-friction", ".3", "--drive-amplitude", "2.5", "--settle",
        "300"},
       1,
       {"Pendula: no periodic orbit found: the motion shows no period from 1 to 32 after 300 "
        "drive periods"}},
      {{"--drive-frequency", "0"}, 2, {"Pendula: orbit needs a driving frequency above 0"}},
      {{"--period", "33"}, 2, {"--period"}},
      {{"--coupling", "6"}, 2, {"--coupling"}},
      {{"--step-size", ".01"}, 2, {"--step-size"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> command = {PENDULA_BINARY, "orbit"};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const RunResult result = runCapturing(command);
    std::string line;
    for (const std::string& argument : c.arguments) line += " " + argument;
    EXPECT_EQ(result.status, c.status) << line << "\n" << result.output();
    for (const std::string& text : c.shown) {
      EXPECT_NE(result.output().find(text), std::string::npos)
          << line << ": no \"" << text << "\" in\n"
          << result.output();
    }
  }
}

}  // namespace
}  // namespace pendula::testing

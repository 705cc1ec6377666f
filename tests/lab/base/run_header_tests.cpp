// The run header of a collect CSV: every line of the format read, unknown keys kept
// and ignored, other comments no header, and a bad value one error naming its line.
#include <gtest/gtest.h>

#include "lab/base/run_header.h"
#include "test_support.h"

namespace pendula::lab {
namespace {

using pendula::testing::TempDir;
using pendula::testing::writeFile;

// The order counts: lineOf is checked against positions in this list, with model second and the
// unknown key eighteenth. A line put in or taken out above either one shifts the number the first
// test expects.
const std::vector<std::string> kOdeHeader = {
    "# pendula 0.9.1 collect",
    "# model ode",
    "# integrator dopri5",
    "# tolerance 1e-10",
    "# step-size 0.02",
    "# right-angle 0",
    "# right-velocity 3",
    "# right-friction 0.5",
    "# drive-amplitude 1.5",
    "# drive-frequency 0.73",
    "# left-angle -1e-3",
    "# left-velocity 0",
    "# left-friction 0.01",
    "# coupling 0.2",
    "# ignore 20000",
    "# every 5",
    "# section 0",
    "# colour-of-the-sky blue, mostly",
};

TEST(RunHeader, EveryLineOfTheFormatIsRead) {
  const RunHeaderResult read = parseRunHeader(kOdeHeader);
  ASSERT_TRUE(read.header) << read.error;
  const RunHeader& header = *read.header;
  EXPECT_EQ(header.version, "0.9.1");
  EXPECT_EQ(header.model, LabModel::Ode);
  EXPECT_EQ(header.integrator, "dopri5");
  // The whole map is compared, so a key too many fails as surely as one too few: tolerance,
  // ignore, every and section must stay out of inputs and are found only as text in values. Exact
  // equality of doubles holds because 0.73 in the header and 0.73 here round to the same nearest
  // double.
  const std::map<std::string, double> inputs = {
      {"step-size", 0.02},     {"right-angle", 0},       {"right-velocity", 3},
      {"right-friction", 0.5}, {"drive-amplitude", 1.5}, {"drive-frequency", 0.73},
      {"left-angle", -1e-3},   {"left-velocity", 0},     {"left-friction", 0.01},
      {"coupling", 0.2},
  };
  EXPECT_EQ(header.inputs, inputs);
  EXPECT_EQ(header.values.at("tolerance"), "1e-10");
  EXPECT_EQ(header.values.at("every"), "5");
  EXPECT_EQ(header.values.at("section"), "0");
  // A key from a later version is kept as text and otherwise ignored.
  EXPECT_EQ(header.values.at("colour-of-the-sky"), "blue, mostly");
  EXPECT_EQ(header.lineOf.at("model"), 2u);
  EXPECT_EQ(header.lineOf.at("colour-of-the-sky"), 18u);

  // Three lines are enough for a header. With no integrator line the field is an empty string, not
  // an error, and a number may leave out its leading zero.
  const RunHeaderResult program =
      parseRunHeader({"# pendula 1.0 collect", "# model program", "# coupling .5"});
  ASSERT_TRUE(program.header);
  EXPECT_EQ(program.header->model, LabModel::Program);
  EXPECT_EQ(program.header->integrator, "");
  EXPECT_EQ(program.header->inputs.at("coupling"), 0.5);
}

TEST(RunHeader, CommentsThatAreNoHeaderOfCollectGiveNothing) {
  // In turn: no lines at all, a free note, another command's header, and a first line without the
  // space after the hash sign. Each must give neither header nor error, which is how a caller
  // tells a file without a header from one with a bad header.
  for (const std::vector<std::string>& lines :
       {std::vector<std::string>{}, std::vector<std::string>{"# my notes on this run"},
        std::vector<std::string>{"# pendula 1.0 sweep", "# model ode"},
        std::vector<std::string>{"#pendula 1.0 collect"}}) {
    const RunHeaderResult read = parseRunHeader(lines);
    EXPECT_FALSE(read.header) << (lines.empty() ? "" : lines[0]);
    EXPECT_EQ(read.error, "");
  }
}

TEST(RunHeader, ABadValueIsAnErrorNamingItsLine) {
  struct Case {
    std::string line;
    std::string error;
  };
  // A key with nothing after it is read as an empty value, so the message quotes an empty pair of
  // marks.
  const std::vector<Case> cases = {
      {"# model euler", "model \"euler\" is not program or ode"},
      {"# integrator", "integrator \"\" is not the name of an integrator"},
      {"# drive-amplitude -1", "drive-amplitude \"-1\" is not a number of 0 or more"},
      {"# coupling 0.2x", "coupling \"0.2x\" is not a number from 0 to 5"},
      {"# step-size 0", "step-size \"0\" is not a number above 0"},
      {"# right-angle nan", "right-angle \"nan\" is not a finite number"},
      {"# tolerance -1e-9", "tolerance \"-1e-9\" is not a number above 0"},
      {"# step-size 0.02x", "step-size \"0.02x\" is not a number above 0"},
      {"# ignore 1.5", "ignore \"1.5\" is not a whole number from 0"},
      {"# section pi", "section \"pi\" is not a finite number"},
      {"# every 2", "every is named twice in the header"},
  };
  for (const Case& c : cases) {
    // The second argument is the number of the first line passed, so the case's line, third in the
    // list, is 3 + 2 = 5. The line before it sets every once, so that the last case is a repeat,
    // reported at its second place.
    const RunHeaderResult read = parseRunHeader({"# pendula 1.0 collect", "# every 1", c.line}, 3);
    EXPECT_FALSE(read.header) << c.line;
    EXPECT_EQ(read.error, c.error);
    EXPECT_EQ(read.errorLine, 5u) << c.line;
  }
}

TEST(RunHeader, AFileGivesItsLeadingCommentLines) {
  TempDir dir;
  // The lines end in CR LF, so a CR left on a line would spoil both the word collect and the
  // number 0.5. The column names end the header block.
  writeFile(dir / "run.csv",
            "# pendula 1.0 collect\r\n# coupling 0.5\r\nstep,time\r\n# not the header\n");
  const RunHeaderResult read = readRunHeader((dir / "run.csv").string());
  ASSERT_TRUE(read.header) << read.error;
  EXPECT_EQ(read.header->inputs, (std::map<std::string, double>{{"coupling", 0.5}}));

  // The title line and kMaxHeaderLines notes make one comment line more than the limit.
  std::string many = "# pendula 1.0 collect\n";
  for (std::size_t i = 0; i < kMaxHeaderLines; ++i) many += "# note\n";
  writeFile(dir / "many.csv", many);
  EXPECT_NE(readRunHeader((dir / "many.csv").string()).error.find("more than 256 comment lines"),
            std::string::npos);
  writeFile(dir / "long.csv", "# " + std::string(5000, 'x') + "\n");
  EXPECT_NE(readRunHeader((dir / "long.csv").string()).error.find("longer than 4096"),
            std::string::npos);
  EXPECT_NE(readRunHeader((dir / "missing.csv").string()).error.find("No such file"),
            std::string::npos);
}

}  // namespace
}  // namespace pendula::lab

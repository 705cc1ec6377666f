// `pendula plot` on its command line: pictures in every format from CSV and .dat
// files, and for every bad input one line, exit status 2 (1 for a file that cannot be
// written) and no picture left behind, an old one untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/plot_command.h"
#include "lab/plot/plot_run.h"
#include "plot_picture_check.h"
#include "plot_test_runs.h"
#include "test_support.h"

namespace pendula {
namespace {

using pendula::testing::readFile;
using pendula::testing::TempDir;
using pendula::testing::writeFile;

// Drives the plot subcommand as a user would and judges it by its exit status, its text on
// standard error and the files it leaves. The fixture fills a temporary directory with one run as
// a CSV and as two .dat files; a test adds inputs of its own, then calls runCommand, which parses
// and runs the subcommand inside the test process. Where the whole program's handling matters, as
// for an unknown option or the help text, runPendula starts it instead. The last test skips the
// command line and calls plotCollectedRun directly.
struct CommandResult {
  int status = -1;
  std::string err;
};

// Parses `arguments` (after the program name) with the plot subcommand and runs it.
CommandResult runCommand(std::vector<std::string> arguments) {
  // addPlotCommand ties the subcommand to action, which is filled in during parsing and called
  // only afterwards. An option the parser does not know makes root.parse throw, so such command
  // lines cannot be tested through this function.
  CLI::App root("pendula");
  std::function<int()> action;
  addPlotCommand(root, action);
  // CLI11 takes a vector of arguments from its back, so they must be reversed: plot, time, run.csv
  // is passed as run.csv, time, plot.
  std::reverse(arguments.begin(), arguments.end());
  root.parse(arguments);
  EXPECT_TRUE(action);
  std::stringstream captured;
  // Standard error is redirected only while the action runs. The old buffer has to be put back
  // before captured is destroyed, or std::cerr would go on writing into a dead object.
  std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
  // Calling an empty std::function would throw; -1 lets the test go on and fail on its status
  // instead.
  const int status = action ? action() : -1;
  std::cerr.rdbuf(old);
  return {status, captured.str()};
}

std::vector<std::string> namesIn(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no specified order, so the names are sorted before a test compares
  // them with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// GoogleTest builds a new fixture for each test, so pictures and inputs written by one test are
// not there for the next.
class PlotCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    const lab::Trajectory run =
        lab::testing::referenceRun(lab::testing::startParams(), lab::testing::startState(), 0, 400);
    // As collect writes it: the run's values in its header.
    writeFile(dir / "run.csv",
              lab::testing::runHeaderOf(lab::testing::startParams()) + lab::testing::csvOf(run));
    // Each .dat file holds the angles of one pendulum and nothing else. That is why the phase and
    // energy pictures refuse them, and why the spectrum test passes the step size and drive
    // frequency as options.
    writeFile(dir / "r-pend.dat", lab::testing::datOf(run.rightAngle));
    writeFile(dir / "l-pend.dat", lab::testing::datOf(run.leftAngle));
  }
  // Gives the full path, which serves both as an argument and as the start of an expected message,
  // since the errors quote the path they were given.
  std::string at(const std::string& name) const { return (dir / name).string(); }
  TempDir dir;
};

TEST_F(PlotCommand, EveryFormatComesFromItsExtensionAndTheSizeFromTheOption) {
  struct Case {
    std::vector<std::string> arguments;
    std::string file;
    std::string signature;
  };
  // b.PDF is in capitals to show that the extension's case does not matter. Each signature is what
  // a file of that format begins with.
  const std::vector<Case> cases = {
      {{"plot", "time", at("run.csv"), "-o", at("a.png")}, "a.png", "\x89PNG"},
      {{"plot", "energy", at("run.csv"), "-o", at("b.PDF")}, "b.PDF", "%PDF-"},
      {{"plot", "phase", at("run.csv"), "--overlay", "-o", at("c.svg")}, "c.svg", "<?xml"},
      {{"plot", "spectrum", at("r-pend.dat"), at("l-pend.dat"), "--step-size", ".02",
        "--drive-frequency", "1", "-o", at("d.png")},
       "d.png",
       "\x89PNG"},
      {{"plot", "time", at("r-pend.dat"), "--wrap", "--steps", "-o", at("e.svg")},
       "e.svg",
       "<?xml"},
  };
  for (const Case& c : cases) {
    const CommandResult result = runCommand(c.arguments);
    EXPECT_EQ(result.status, 0) << c.file << ": " << result.err;
    EXPECT_EQ(result.err, "");
    // rfind with position 0 can match only at the very start, so this asks whether the file begins
    // with the signature.
    EXPECT_EQ(readFile(dir / c.file).rfind(c.signature, 0), 0u) << c.file;
  }
  // The full listing also catches stray files, such as a temporary one left beside a picture. It
  // has to come before s.png is written below, which it does not name.
  EXPECT_EQ(namesIn(dir.path()),
            (std::vector<std::string>{"a.png", "b.PDF", "c.svg", "d.png", "e.svg", "l-pend.dat",
                                      "r-pend.dat", "run.csv"}));
  // The .dat files' steps put the axis from 1 to their sample count.
  EXPECT_NE(readFile(dir / "e.svg").find("&#x73;&#x74;&#x65;&#x70;"), std::string::npos);

  const CommandResult sized =
      runCommand({"plot", "section", at("run.csv"), "--size", "800x500", "-o", at("s.png")});
  ASSERT_EQ(sized.status, 0) << sized.err;
  // The size is read from the decoded picture, so it is the pixels drawn that count and not merely
  // that the option was accepted.
  const lab::testing::Picture picture(readFile(dir / "s.png"));
  EXPECT_EQ(picture.width(), 800);
  EXPECT_EQ(picture.height(), 500);
}

TEST_F(PlotCommand, BadInputIsOneLineAndStatusTwoAndLeavesTheOldPictureAlone) {
  const std::string header = std::string(lab::kCollectHeader) + "\n";
  // Two valid samples: the file loads, and only the spectrum's minimum of 16 refuses it.
  writeFile(dir / "short.csv", header + "1,0.02,1,2,3,4\n2,0.04,1,2,3,4\n");
  writeFile(dir / "nocolumn.csv", "step,time,right_angle\n1,0.02,1\n");
  writeFile(dir / "empty.csv", header);
  writeFile(dir / "nan.csv", header + "1,0.02,1,2,3,4\n2,0.04,inf,2,3,4\n");
  writeFile(dir / "words.dat", "this is no data\r\n");
  // Twelve values on a single line separated by runs of blanks. The expected message counts 12
  // samples, so values are counted and not lines.
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += " 1 ";
  writeFile(dir / "twelve.dat", twelve + "\r\n");
  // Plain text in place of a picture: whatever the command wrote to it would show in the
  // comparison after each case.
  writeFile(dir / "old.png", "the old picture");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;  // the start of the one line after "Pendula: "
  };
  const std::string out = at("old.png");
  // Nearly every case aims at old.png, so a refusal that came after opening the output would
  // destroy it. The two others need a name of their own: one has an unsupported extension, the
  // other a directory that does not exist, and only that one gives status 1. The sizes 50x50 and
  // 10001x500 are well formed and fail on their range alone.
  const std::vector<Case> cases = {
      {{"plot", "time", at("missing.csv"), "-o", out},
       2,
       at("missing.csv") + ": cannot read: No such file or directory"},
      {{"plot", "time", at("words.dat"), "-o", out}, 2, at("words.dat") + ":1: \"this\" is not"},
      {{"plot", "time", at("nocolumn.csv"), "-o", out},
       2,
       at("nocolumn.csv") + ":1: no column \"right_velocity\""},
      {{"plot", "time", at("empty.csv"), "-o", out}, 2, at("empty.csv") + ": holds no samples"},
      {{"plot", "time", at("nan.csv"), "-o", out},
       2,
       at("nan.csv") + ":3: right_angle: \"inf\" is not a finite number"},
      {{"plot", "spectrum", at("short.csv"), "-o", out},
       2,
       at("short.csv") + ": a spectrum needs at least 16 samples, the series has 2"},
      {{"plot", "spectrum", at("twelve.dat"), "-o", out},
       2,
       at("twelve.dat") + ": a spectrum needs at least 16 samples, the series has 12"},
      {{"plot", "phase", at("r-pend.dat"), "-o", out},
       2,
       at("r-pend.dat") + ": the phase picture needs velocities"},
      {{"plot", "energy", at("r-pend.dat"), "-o", out},
       2,
       at("r-pend.dat") + ": the energy picture needs velocities"},
      {{"plot", "orbits", at("run.csv"), "-o", out}, 2, "unknown kind \"orbits\""},
      {{"plot", "time", at("run.csv"), "-o", at("picture.jpg")},
       2,
       at("picture.jpg") + ": the picture's name must end in .png, .pdf or .svg"},
      {{"plot", "time", at("run.csv"), "--size", "800", "-o", out}, 2, "--size \"800\""},
      {{"plot", "time", at("run.csv"), "--size", "50x50", "-o", out}, 2, "--size \"50x50\""},
      {{"plot", "time", at("run.csv"), "--size", "10001x500", "-o", out},
       2,
       "--size \"10001x500\""},
      {{"plot", "energy", at("run.csv"), "--coupling", "7", "-o", out},
       2,
       "--coupling takes a number from 0 to 5, not \"7\""},
      {{"plot", "energy", at("run.csv"), "--step-size", "0", "-o", out},
       2,
       "--step-size takes a number above 0, not \"0\""},
      {{"plot", "energy", at("run.csv"), "--right-friction", "x", "-o", out},
       2,
       "--right-friction takes a number from 0 to 1, not \"x\""},
      {{"plot", "time", at("run.csv"), "-o", at("nowhere/p.png")},
       1,
       at("nowhere/p.png") + ": cannot write: No such file or directory"},
  };
  for (const Case& c : cases) {
    const CommandResult result = runCommand(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.message;
    // Only the start of the message is fixed; the newline count below makes sure that whatever
    // follows stays on the same line.
    EXPECT_EQ(result.err.rfind("Pendula: " + c.message, 0), 0u)
        << c.message << "\ngot: " << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(readFile(dir / "old.png"), "the old picture");
  }
  // The three files of the fixture and the seven written above, nothing more: neither picture.jpg
  // nor a partial output may appear.
  EXPECT_EQ(
      namesIn(dir.path()),
      (std::vector<std::string>{"empty.csv", "l-pend.dat", "nan.csv", "nocolumn.csv", "old.png",
                                "r-pend.dat", "run.csv", "short.csv", "twelve.dat", "words.dat"}));
}

// Energy goes with the square of the velocity, and a float ends near 3.4e38, so a velocity above
// about 1.8e19 has a square no float can hold.
TEST_F(PlotCommand, ARunBeyondTheFloatRangeIsRefusedNotDrawnWrong) {
  // A drive of 1e22 throws the right pendulum's velocity far beyond 1e19.
  const pendula::testing::RunResult collect = pendula::testing::runPendula(
      dir.path(), {"collect", "--drive-amplitude", "1e22", "--store", "200", "--csv", "r.csv",
                   "--no-left", "--no-right"});
  // An assertion, because without the CSV the plot would also end with status 2, but for a missing
  // file.
  ASSERT_EQ(collect.status, 0) << collect.stderrText;
  const CommandResult result =
      runCommand({"plot", "energy", at("r.csv"), "--drive-amplitude", "1e22", "-o", at("e.png")});
  EXPECT_EQ(result.status, 2);
  // The message must name the step at which the values go out of range; its number is left open.
  EXPECT_EQ(result.err.rfind("Pendula: " + at("r.csv") + ": at step ", 0), 0u) << result.err;
  EXPECT_NE(result.err.find(", beyond the values a picture can draw\n"), std::string::npos)
      << result.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "e.png"));
}

TEST_F(PlotCommand, FileNamesShowLiterallyInTheTitleWhateverTheyHold) {
  // PLplot's escape character and a byte that is no UTF-8 in the name of the input.
  const std::string name = "a#u#(b)\xff.csv";
  // A copy of the good run, so nothing but the name can cause a failure. The escape \xff in that
  // name ends at the dot, which is no hexadecimal digit.
  std::filesystem::copy_file(dir / "run.csv", dir / name);
  const CommandResult result = runCommand({"plot", "time", at(name), "-o", at("t.svg")});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> texts = lab::testing::svgTexts(readFile(dir / "t.svg"));
  // Both # signs must survive, since the plotting library would otherwise read #u as a command,
  // and the invalid byte must appear as a question mark.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Angles over time of a#u#(b)?.csv"), texts.end());
}

TEST_F(PlotCommand, WhatIsMissingFromTheCommandLineIsNamedInTheWordsOfItsUsage) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // The second case lacks both the inputs and the picture's name and is told only of the inputs:
  // the kind is asked for first, then the inputs, then the name.
  const std::vector<Case> cases = {
      {{"plot"},
       "Pendula: plot needs the kind of picture: pendula plot KIND INPUT... -o FILE, KIND being "
       "time, phase, section, spectrum or energy\n"},
      {{"plot", "time"},
       "Pendula: plot time needs the files to draw: a CSV of collect or .dat files, as in "
       "pendula plot time run.csv -o picture.png\n"},
      {{"plot", "time", "-o", at("x.png")},
       "Pendula: plot time needs the files to draw: a CSV of collect or .dat files, as in "
       "pendula plot time run.csv -o picture.png\n"},
      {{"plot", "energy", at("run.csv")},
       "Pendula: plot energy needs the picture's name: -o FILE.png, -o FILE.pdf or -o "
       "FILE.svg\n"},
  };
  for (const Case& c : cases) {
    const CommandResult result = runCommand(c.arguments);
    EXPECT_EQ(result.status, 2) << c.message;
    // The whole text is compared, newline included, so any change to the wording has to be made
    // here too.
    EXPECT_EQ(result.err, c.message);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
  // The input and output are both valid here, so the unknown option alone must stop the program
  // before it draws.
  const pendula::testing::RunResult bogus = pendula::testing::runPendula(
      dir.path(), {"plot", "time", at("run.csv"), "-o", at("x.png"), "--bogus"});
  EXPECT_EQ(bogus.status, 2);
  EXPECT_EQ(bogus.stderrText, "Pendula: unknown option \"--bogus\" (see pendula plot --help)\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
}

TEST_F(PlotCommand, HelpShowsTheDefaultOfEveryOption) {
  const pendula::testing::RunResult help =
      pendula::testing::runPendula(dir.path(), {"plot", "--help"});
  ASSERT_EQ(help.status, 0) << help.stderrText;
  std::istringstream lines(help.stdoutText);
  int options = 0;
  for (std::string line; std::getline(lines, line);) {
    // Counts the lines that begin an option, indented by two blanks. The --help line is left out,
    // as it has no default to show.
    if (line.rfind("  -", 0) != 0 || line.find("--help") != std::string::npos) continue;
    ++options;
    // The default stands in brackets at the end of the line, so a new option needs its default
    // there, on the line that names it.
    EXPECT_EQ(line.back(), ')') << line;
  }
  // Keeps the loop from passing on nothing: if the layout of the help changed, no line might match
  // at all.
  EXPECT_GE(options, 14) << help.stdoutText;
  for (const char* expected :
       {"(default 1600x1000, A5 for PDF)", "(default: the CSV's or the record's, else 0.01)", "KIND",
        "INPUT"}) {
    EXPECT_NE(help.stdoutText.find(expected), std::string::npos) << expected;
  }
}

TEST_F(PlotCommand, ACollectedRunIsPlottedAsTimeOrSection) {
  std::ostringstream err;
  PendulumParams params = lab::testing::startParams();
  // The header of run.csv holds the start-up values, so the coupling of .5 in the title below can
  // only come from the parameters passed in.
  params.coupling = 0.5f;
  EXPECT_EQ(lab::plotCollectedRun(at("run.csv"), lab::PlotKind::Time, at("t.svg"), params, err), 0);
  EXPECT_EQ(lab::plotCollectedRun(at("run.csv"), lab::PlotKind::Section, at("s.pdf"), params, err),
            0);
  // Messages go to the stream passed in, and a plot that succeeds writes none.
  EXPECT_EQ(err.str(), "");
  // The title states the parameter that differs from its start-up value.
  const std::vector<std::string> texts = lab::testing::svgTexts(readFile(dir / "t.svg"));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Angles over time of run.csv"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "ode model, coupling .5"), texts.end());
  EXPECT_EQ(lab::testing::pdfPageCount(readFile(dir / "s.pdf")), 1);
}

}  // namespace
}  // namespace pendula
